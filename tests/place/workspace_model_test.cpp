#include "place/workspace_geometry.h"
#include "place/workspace_model.h"
#include "support/test_access.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Pointer = WorkspaceModel::Pointer;

struct Place {
    float scale, left, top, width, height;
};

void expectPlace(const WorkspaceModel &model, const Place &want)
{
    // Exact float comparisons: the values are the single-precision results.
    EXPECT_EQ(model.picScale(), want.scale);
    const QRectF place = model.pictureRect();
    EXPECT_EQ(place.left(), want.left);
    EXPECT_EQ(place.top(), want.top);
    EXPECT_EQ(place.width(), want.width);
    EXPECT_EQ(place.height(), want.height);
}

WorkspaceModel opened(QSize px = {300, 225})
{
    WorkspaceModel model;
    model.open(px);
    return model;
}

TEST(WorkspaceModel, StartsEmpty)
{
    const WorkspaceModel model;
    EXPECT_FALSE(model.picLoaded());
    EXPECT_EQ(model.pictureRect(), QRectF(-1920, -120, 2055, 2055));
    EXPECT_EQ(model.picScale(), 0.0f);
    EXPECT_FALSE(model.moveMode());
    EXPECT_EQ(TestAccess::pointer(model), Pointer::Default);
}

// Zoom steps from a fresh open: each step's action, whether it changes
// anything, and the place after it.
struct Step {
    bool in;
    bool changes;
    Place after;
};

void expectSteps(QSize picture, const Place &opened, std::initializer_list<Step> steps)
{
    WorkspaceModel model;
    model.open(picture);
    expectPlace(model, opened);
    int i = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(i++);
        EXPECT_EQ(step.in ? model.zoomIn() : model.zoomOut(), step.changes);
        expectPlace(model, step.after);
    }
}

constexpr bool In = true, Out = false;

TEST(WorkspaceModel, ZoomStepsOfA300By225Picture)
{
    expectSteps({300, 225}, {1, 1372.5f, 1522.5f, 4500, 3375},
                {
                    {In, true, {1.25f, 809.5f, 1100, 5625, 4218.75f}},
                    // Not back at 1372.5, 1522.5: left and top are rounded before each step.
                    {Out, true, {1, 1372.4f, 1522, 4500, 3375}},
                    {Out, true, {0.75f, 1934.5f, 1944, 3375, 2531.25f}},
                    {Out, true, {0.5f, 2496.6667f, 2366, 2250, 1687.5f}},
                    // 75 x 56 pixels: the whole picture fits in the circle.
                    {Out, true, {0.25f, 3059.5f, 2788, 1125, 843.75f}},
                    {Out, false, {0.25f, 3059.5f, 2788, 1125, 843.75f}},
                });
}

// Below 0.25 each halving takes two steps, down to the first at which the
// diagonal fits in 216 pixels. The 4000 x 3000 picture opens framed at
// 0.09375 (281 pixels high over the 220-pixel circle); 5000 pixels of
// diagonal fit at 0.03125 (156 pixels), not at 0.046875 (234). Each step
// rounds left and top to whole twips first, so the way back lands a twip or
// two from where it started.
TEST(WorkspaceModel, ZoomStepsBelowAQuarterOfA4000By3000Picture)
{
    expectSteps({4000, 3000}, {0.09375f, 810, 1100.625f, 5625, 4218.75f},
                {
                    {Out, true, {0.0625f, 1747.3334f, 1804, 3750, 2812.5f}},
                    {Out, true, {0.046875f, 2215.75f, 2155.5f, 2812.5f, 2109.375f}},
                    {Out, true, {0.03125f, 2684.6667f, 2507.3333f, 1875, 1406.25f}},
                    {Out, false, {0.03125f, 2684.6667f, 2507.3333f, 1875, 1406.25f}},
                    {In, true, {0.046875f, 2216.5f, 2155.5f, 2812.5f, 2109.375f}},
                    {In, true, {0.0625f, 1747.3334f, 1804.6666f, 3750, 2812.5f}},
                    {In, true, {0.09375f, 809.5f, 1102.5f, 5625, 4218.75f}},
                    {In, true, {0.125f, -127.333336f, 399.33334f, 7500, 5625}},
                    {In, true, {0.1875f, -2001.5f, -1006.5f, 11250, 8437.5f}},
                    {In, true, {0.25f, -3876.6667f, -2411.3333f, 15000, 11250}},
                    {In, true, {0.5f, -11376, -8032, 30000, 22500}},
                    {In, true, {0.75f, -18875, -13653, 45000, 33750}},
                });
}

// A picture that does not fit inside the 479 x 424 pixel inner area opens at
// the smallest step at which it still covers the 220-pixel circle frame,
// centred as an open centres; one that fits, or one too narrow to cover the
// circle at factor 1, opens at factor 1.
TEST(WorkspaceModel, OpenFramesAPictureLargerThanTheWorkspace)
{
    const struct {
        QSize px;
        float scale;
    } cases[] = {
        {{479, 424}, 1},  // fits exactly
        {{480, 300}, 0.75f},  // a pixel too wide: 360 x 225, not 240 x 150
        {{479, 425}, 0.75f},  // a pixel too high
        {{440, 440}, 0.5f},  // 220 pixels: covers to the twip
        {{1000, 220}, 1},  // covers only at factor 1
        {{1000, 219}, 1},  // covers at no step down; framing never zooms in
        {{4000, 3000}, 0.09375f},  // a phone photo, 375 x 281
        {{3000, 4000}, 0.09375f},
        {{6000, 4000}, 0.0625f},  // 375 x 250; 0.046875 would leave 188
        {{65535, 65535}, 0.00390625f},  // 256 pixels
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.px.width() << " x " << c.px.height());
        WorkspaceModel model = opened(c.px);
        const float width = float(c.px.width() * 15.0 * c.scale);
        const float height = float(c.px.height() * 15.0 * c.scale);
        expectPlace(model, {c.scale, (7245 - width) / 2, (6420 - height) / 2, width, height});
        EXPECT_EQ(WorkspaceModel::openPlace(c.px.width() * 15.0f, c.px.height() * 15.0f), model.place());
        if (c.scale < 1) {
            EXPECT_TRUE(model.pictureRect().contains(WorkspaceGeometry::circleTwips()));
            ASSERT_TRUE(model.zoomOut());
            EXPECT_FALSE(model.pictureRect().contains(WorkspaceGeometry::circleTwips())) << "the next step down";
        }
    }
}

TEST(WorkspaceModel, ZoomInStopsAtFactor64)
{
    WorkspaceModel model = opened();
    int steps = 0;
    while (model.zoomIn())
        ++steps;
    EXPECT_EQ(steps, 252);  // 1 -> 64 in quarter steps
    EXPECT_EQ(model.picScale(), 64.0f);
    EXPECT_EQ(model.pictureRect().width(), 4500.0f * 64);
    const QRectF before = model.pictureRect();
    EXPECT_FALSE(model.zoomIn());
    EXPECT_EQ(model.pictureRect(), before);
}

TEST(WorkspaceModel, ZoomDoesNothingBeforeAPicture)
{
    WorkspaceModel model;
    EXPECT_FALSE(model.zoomIn());
    EXPECT_FALSE(model.zoomOut());
    EXPECT_EQ(model.pictureRect(), QRectF(-1920, -120, 2055, 2055));
    EXPECT_EQ(model.picScale(), 0.0f);
}

TEST(WorkspaceModel, OpenAgainAfterZoomCentresAtNaturalSize)
{
    WorkspaceModel model = opened();
    model.zoomIn();
    model.zoomIn();
    model.moveBySteps(-1, 0);
    model.open({101, 33});
    expectPlace(model, {1, 2865, 2962.5f, 1515, 495});
    EXPECT_TRUE(model.picLoaded());
    EXPECT_TRUE(model.moveMode());
}

TEST(WorkspaceModel, PixelRectRoundsEachValueHalfToEven)
{
    const WorkspaceModel model = opened();
    // 1372.5 / 15 = 91.5 -> 92, 1522.5 / 15 = 101.5 -> 102.
    EXPECT_EQ(model.picturePixelRect(), QRect(92, 102, 300, 225));
    EXPECT_EQ(model.pictureTwipsAt(QPointF(92, 102)), QPointF(0, 0));
    EXPECT_EQ(model.pictureTwipsAt(QPointF(100, 90)), QPointF(120, -180));
}

TEST(WorkspaceModel, LeftDragMovesThePressPointWithThePointer)
{
    WorkspaceModel model = opened();
    model.mousePress(Qt::LeftButton, {300, 450});
    EXPECT_TRUE(model.dragging());
    EXPECT_TRUE(model.mouseMove({330, 420}));
    EXPECT_EQ(model.pictureRect().left(), 1402.5f);
    EXPECT_EQ(model.pictureRect().top(), 1492.5f);
    // The press point is now under the pointer again: no further move.
    EXPECT_FALSE(model.mouseMove({300, 450}));
    // Far outside the workspace: nothing limits the place.
    model.mouseMove({-100000, 100000});
    EXPECT_EQ(model.pictureRect().left(), 1402.5f - 100300);
    EXPECT_EQ(model.pictureRect().top(), 1492.5f + 99550);
    model.mouseRelease(Qt::LeftButton);
    EXPECT_FALSE(model.dragging());
    EXPECT_FALSE(model.mouseMove({0, 0}));
}

TEST(WorkspaceModel, OnlyTheLeftButtonStartsAndEndsADrag)
{
    WorkspaceModel model = opened();
    model.mousePress(Qt::RightButton, {10, 10});
    EXPECT_FALSE(model.dragging());
    EXPECT_FALSE(model.mouseMove({40, 40}));

    model.mousePress(Qt::LeftButton, {10, 10});
    model.mouseRelease(Qt::RightButton);
    model.mouseRelease(Qt::MiddleButton);
    EXPECT_TRUE(model.dragging());
    EXPECT_TRUE(model.mouseMove({40, 40}));
}

TEST(WorkspaceModel, NoDragWithoutMoveMode)
{
    WorkspaceModel model;
    model.mousePress(Qt::LeftButton, {10, 10});
    EXPECT_FALSE(model.dragging());
    EXPECT_FALSE(model.mouseMove({40, 40}));
    EXPECT_EQ(TestAccess::pointer(model), Pointer::Default);
}

TEST(WorkspaceModel, PointerFollowsModePressAndTheNextMove)
{
    WorkspaceModel model;
    model.mouseMove({1, 1});
    EXPECT_EQ(TestAccess::pointer(model), Pointer::Default);

    model.open({300, 225});
    EXPECT_EQ(TestAccess::pointer(model), Pointer::Default);  // changes on the next move
    model.mouseMove({1, 1});
    EXPECT_EQ(TestAccess::pointer(model), Pointer::OpenHand);

    model.mousePress(Qt::RightButton, {1, 1});
    EXPECT_EQ(TestAccess::pointer(model), Pointer::OpenHand);
    model.mousePress(Qt::LeftButton, {1, 1});
    EXPECT_EQ(TestAccess::pointer(model), Pointer::GrabbingHand);
    model.mouseMove({5, 5});
    EXPECT_EQ(TestAccess::pointer(model), Pointer::GrabbingHand);
    model.mouseRelease(Qt::LeftButton);
    EXPECT_EQ(TestAccess::pointer(model), Pointer::GrabbingHand);
    model.mouseMove({5, 5});
    EXPECT_EQ(TestAccess::pointer(model), Pointer::OpenHand);
}

// The 300 x 225 picture is drawn at pixels (92, 102) to (391, 326).
TEST(WorkspaceModel, WorkspaceEventsReachThePictureOnlyWhereItLies)
{
    WorkspaceModel model = opened();
    ASSERT_EQ(model.picturePixelRect(), QRect(92, 102, 300, 225));

    model.workspacePress(Qt::LeftButton, {91, 200});
    EXPECT_FALSE(model.dragging());
    EXPECT_FALSE(model.workspaceMove({50, 200}));
    EXPECT_EQ(model.pointerAt({50, 200}), Pointer::Default);

    EXPECT_FALSE(model.workspaceMove({92, 102}));
    EXPECT_EQ(model.pointerAt({92, 102}), Pointer::OpenHand);
}

TEST(WorkspaceModel, APressOnThePictureKeepsThePointerUntilTheLastButtonIsUp)
{
    WorkspaceModel model = opened();
    model.workspacePress(Qt::LeftButton, {100, 110});
    model.workspacePress(Qt::RightButton, {100, 110});
    EXPECT_TRUE(model.workspaceMove({0, 0}));  // far outside, still dragged
    EXPECT_EQ(model.picturePixelRect().topLeft(), QPoint(-8, -8));
    EXPECT_EQ(model.pointerAt({-50, -50}), Pointer::GrabbingHand);

    model.workspaceRelease(Qt::LeftButton, Qt::RightButton);
    EXPECT_FALSE(model.dragging());
    model.workspaceMove({-50, -50});  // still held by the right button
    EXPECT_EQ(model.pointerAt({-50, -50}), Pointer::OpenHand);

    model.workspaceRelease(Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(model.pointerAt({-50, -50}), Pointer::Default);
}

// Steps move the picture also before any picture and during a drag.
TEST(WorkspaceModel, MoveByStepsMovesFiftyTwipsAStepInEveryState)
{
    const struct {
        int right, down;
        float dx, dy;
    } cases[] = {
        {-1, 0, -50, 0}, {0, -1, 0, -50}, {1, 0, 50, 0}, {0, 1, 0, 50}, {-10, 0, -500, 0}, {3, -2, 150, -100},
    };
    for (const bool withPicture : {false, true}) {
        for (const bool dragging : {false, true}) {
            if (dragging && !withPicture)
                continue;  // no drag without move mode
            for (const auto &c : cases) {
                SCOPED_TRACE(testing::Message() << "steps " << c.right << ", " << c.down << " picture " << withPicture
                                                << " drag " << dragging);
                WorkspaceModel model;
                if (withPicture)
                    model.open({300, 225});
                if (dragging)
                    model.mousePress(Qt::LeftButton, {0, 0});
                const QRectF before = model.pictureRect();
                EXPECT_TRUE(model.moveBySteps(c.right, c.down));
                EXPECT_EQ(model.pictureRect(), before.translated(c.dx, c.dy));
                EXPECT_EQ(model.dragging(), dragging);
            }
        }
    }
    WorkspaceModel model;
    EXPECT_FALSE(model.moveBySteps(0, 0));
}

// The largest factor among the zoom steps (quarters from 0.25 up, the finer
// steps below) at which the picture's diagonal is no longer than the crop square's
// 3240 twips, centred under the anchor (3622, 3210).
TEST(WorkspaceModel, FitInCircleTakesTheLargestStepAtWhichTheWholePictureFits)
{
    const struct {
        QSize px;
        float scale;
    } cases[] = {
        {{300, 225}, 0.5f},  // diagonal 375 px against 216: 0.576
        {{100, 100}, 1.5f},  // 141.4 px: 1.527
        {{216, 1}, 0.75f},  // a hair over 216 px: just short of 1
        {{8000, 6000}, 0.015625f},  // 10000 px: 0.0216, past 0.0234375
        {{3000, 2250}, 0.046875f},  // 3750 px: 0.0576, past 0.0625
        {{2, 1}, 64.0f},  // the largest factor
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.px.width() << " x " << c.px.height());
        WorkspaceModel model = opened(c.px);
        EXPECT_TRUE(model.fitInCircle());
        const float width = float(c.px.width() * 15.0 * c.scale);
        const float height = float(c.px.height() * 15.0 * c.scale);
        expectPlace(model, {c.scale, 3622 - width / 2, 3210 - height / 2, width, height});
        EXPECT_FALSE(model.fitInCircle()) << "already fitted";
        WorkspaceModel larger = model;
        if (larger.zoomIn()) {
            const QRectF rect = larger.pictureRect();
            EXPECT_GT(std::hypot(rect.width(), rect.height()), 3240) << "the next step does not fit";
        }
        if (c.scale <= 0.25f) {
            EXPECT_FALSE(model.zoomOut()) << "the steps down stop where it fits";
        }
    }
    WorkspaceModel empty;
    EXPECT_FALSE(empty.fitInCircle());
}

// A quarter turn swaps the natural size and keeps both the factor and the
// picture's point under the anchor; four turns come back where they began.
TEST(WorkspaceModel, TurnKeepsThePointUnderTheAnchorAndTheFactor)
{
    WorkspaceModel model = opened({300, 225});
    model.zoomIn();
    model.moveBySteps(1, 0);
    const QRectF before = model.pictureRect();
    const QPointF anchor = WorkspaceGeometry::zoomAnchor();
    const QPointF under = anchor - before.topLeft();  // (u, v) from the top-left
    model.turn(true);
    EXPECT_EQ(model.picScale(), 1.25f);
    const QRectF cw = model.pictureRect();
    EXPECT_EQ(cw.size(), before.size().transposed());
    EXPECT_EQ(anchor - cw.topLeft(), QPointF(before.height() - under.y(), under.x()));
    model.turn(false);
    EXPECT_EQ(model.pictureRect(), before);
    for (int i = 0; i < 4; ++i)
        model.turn(false);
    EXPECT_EQ(model.pictureRect(), before);
}

// Many steps at once land exactly where as many single steps do: where the
// spacing of floats changes, across zero, through a tie every other step
// would break the other way, and at the point where a step no longer moves
// the picture.
TEST(WorkspaceModel, ManyStepsAtOnceEqualAsManySingleSteps)
{
    struct Case {
        float dragX;  // moves the picture there first
        QPoint direction;
        qint64 times;
    };
    const Case cases[] = {
        {0, {1, 0}, 0},
        {0, {-1, 0}, 1},
        {0, {0, -1}, 3},
        {0, {0, 1}, 12345},
        {-70000.3f, {1, 0}, 4000},  // through zero
        {33554000, {1, 0}, 300},  // into floats 4 apart: 50 is a tie there
        {-33554400, {-1, 0}, 20},  // the same below zero
        {33554432, {-1, 0}, 500},  // down through the spacing's change
        {-33000000, {1, 0}, 1000000},
        {40000000, {1, 0}, 21000000},  // reaches the point where steps stop moving it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dragX << " by " << c.direction.x() << ", " << c.direction.y() << " x "
                                        << c.times);
        WorkspaceModel single;
        single.open({300, 225});
        single.mousePress(Qt::LeftButton, {0, 0});
        single.mouseMove({c.dragX, c.dragX});
        single.mouseRelease(Qt::LeftButton);
        WorkspaceModel many = single;
        for (qint64 i = 0; i < c.times; ++i)
            single.moveBySteps(c.direction.x(), c.direction.y());
        many.moveBySteps(c.direction.x() * c.times, c.direction.y() * c.times);
        EXPECT_EQ(many.pictureRect().left(), single.pictureRect().left());
        EXPECT_EQ(many.pictureRect().top(), single.pictureRect().top());
    }
    // Past that point the count no longer matters.
    WorkspaceModel far;
    far.moveBySteps(std::numeric_limits<int>::max(), 0);
    const float stopped = far.pictureRect().left();
    EXPECT_EQ(stopped + WorkspaceModel::MoveStep, stopped);
    EXPECT_FALSE(far.moveBySteps(1, 0));
    EXPECT_EQ(far.pictureRect().left(), stopped);
}

TEST(WorkspaceModel, MoveToolTurnsMoveModeOnOnce)
{
    WorkspaceModel model;
    EXPECT_TRUE(model.selectMoveTool());
    EXPECT_TRUE(model.moveMode());
    EXPECT_FALSE(model.selectMoveTool());
    EXPECT_TRUE(model.moveMode());
}

}  // namespace
