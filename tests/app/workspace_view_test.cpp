#include "app/workspace_view.h"
#include "face/circle_crop.h"
#include "face/face_writer.h"
#include "place/picture_document.h"
#include "place/workspace_geometry.h"
#include "support/photo_generator.h"
#include "ui/colours.h"

#include <QLineF>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The view drawn at device pixel ratio 1, cut to its inner area.
QImage innerArea(WorkspaceView &view)
{
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32).copy(view.contentsRect());
}

// The circle's outline is antialiased: blue well above red and green.
bool frameBlue(QRgb pixel) { return qBlue(pixel) - std::max(qRed(pixel), qGreen(pixel)) > 100; }

TEST(WorkspaceView, InnerAreaAndCircleFrameInPixels)
{
    WorkspaceView view;
    EXPECT_EQ(view.objectName(), "PRoot");
    EXPECT_EQ(view.size(), QSize(483, 428));
    EXPECT_EQ(view.contentsRect(), QRect(2, 2, 479, 424));
}

TEST(WorkspaceView, HatchLinesAreWhiteAtRowThreeAndColumnFourOfEachCell)
{
    WorkspaceView view;
    const QImage inner = innerArea(view);
    const QRgb white = qRgb(255, 255, 255);
    const QRgb field = colours::WorkspaceColour.rgb();
    const struct {
        QPoint at;
        QRgb colour;
    } cases[] = {
        {{0, 3}, white}, {{100, 83}, white}, {{4, 0}, white},    {{44, 200}, white},
        {{0, 0}, field}, {{5, 5}, field},    {{101, 82}, field}, {{470, 420}, field},
    };
    for (const auto &c : cases)
        EXPECT_EQ(inner.pixel(c.at), c.colour) << c.at.x() << "," << c.at.y();
}

TEST(WorkspaceView, PictureLiesOverTheHatchAndUnderTheFrame)
{
    QImage red(100, 100, QImage::Format_RGB32);
    red.fill(Qt::red);
    PictureDocument document;
    document.open(red);
    // Dragged from the middle to (100, 150): 15 twips to the pixel.
    WorkspaceModel &model = document.model();
    model.mousePress(Qt::LeftButton, {0, 0});
    model.mouseMove(QPointF(100, 150) * 15 - model.pictureRect().topLeft());
    model.mouseRelease(Qt::LeftButton);
    WorkspaceView view;
    view.setDocument(&document);
    const QImage inner = innerArea(view);
    const QRect frame = WorkspaceGeometry::circlePixels();
    const QPoint leftOfCircle(frame.left(), frame.top() + 110);  // under the frame's outline

    EXPECT_EQ(inner.pixel(108, 155), qRgb(255, 0, 0));  // where hatch lines cross
    EXPECT_TRUE(frameBlue(inner.pixel(leftOfCircle)));
    // Inside the circle the hatch shows, only the outline is drawn.
    EXPECT_EQ(inner.pixel(244, 211), qRgb(255, 255, 255));
    EXPECT_EQ(inner.pixel(245, 212), colours::WorkspaceColour.rgb());
}

// While the face is dithered the circle shows the saved face's own pixels,
// at a zoom that draws from a halving too; beyond the circle, and where the
// picture leaves the circle uncovered, the workspace is drawn as without it.
TEST(WorkspaceView, DitheredCircleShowsTheSavedFace)
{
    PictureDocument document;
    const QImage photo = photoLikePicture(QSize(700, 500), 5);
    document.open(photo);
    document.keepLevels(PictureLevels::build(photo));
    document.model().zoomIn();  // from the framing's 0.5
    // Far enough left that the picture covers about half the circle.
    document.model().moveBySteps(-80, 0);
    WorkspaceView view;
    view.setDocument(&document);
    const QImage plain = innerArea(view);
    document.setFaceColours(FaceColours::Dithered);
    const QImage preview = innerArea(view);

    const QTemporaryDir dir;
    CircleCrop crop;
    ASSERT_TRUE(FaceWriter::write(crop, document.levels(), document.model().pictureRect(), dir.filePath("face.gif"), {},
                                  FaceColours::Dithered)
                    .isWritten());
    const QImage face = QImage(dir.filePath("face.gif")).convertToFormat(QImage::Format_ARGB32);
    const QRect square = WorkspaceGeometry::cropPixels();
    // The frame's outline is drawn over the rim of the face.
    const QPointF frameCentre = QRectF(WorkspaceGeometry::circlePixels()).center();
    const double clearOfOutline = WorkspaceGeometry::circlePixels().width() / 2.0 - 3;
    int compared = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            const QPoint at(x, y);
            const bool inFace = square.contains(at) && qAlpha(face.pixel(at - square.topLeft())) == 255;
            if (!inFace) {
                ASSERT_EQ(preview.pixel(at), plain.pixel(at)) << x << ", " << y;
            } else if (QLineF(frameCentre, QPointF(at) + QPointF(0.5, 0.5)).length() < clearOfOutline) {
                ASSERT_EQ(preview.pixel(at), face.pixel(at - square.topLeft())) << x << ", " << y;
                ++compared;
            }
        }
    EXPECT_GT(compared, 10000);
    EXPECT_LT(compared, 25000);
}

// While a picture is read its early part is painted in the document's
// picture's place, at the part's own place in the new picture.
TEST(WorkspaceView, AnEarlyPartTakesThePicturesPlaceUntilCleared)
{
    QImage red(100, 100, QImage::Format_RGB32);
    red.fill(Qt::red);
    PictureDocument document;
    document.open(red);
    WorkspaceView view;
    view.setDocument(&document);
    QImage blue(50, 40, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    // Pixels (100, 100) to (149, 139) of a 400 x 300 picture drawn at (0, 0).
    view.showEarlyPicture(PictureLevels(blue, QPoint(100, 100), QSize(400, 300)), QRectF(0, 0, 6000, 4500));
    QImage inner = innerArea(view);
    EXPECT_EQ(inner.pixel(120, 110), qRgb(0, 0, 255));
    EXPECT_EQ(inner.pixel(240, 212), colours::WorkspaceColour.rgb());  // the red picture is not drawn
    view.clearEarlyPicture();
    inner = innerArea(view);
    EXPECT_EQ(inner.pixel(240, 212), qRgb(255, 0, 0));
    EXPECT_NE(inner.pixel(120, 110), qRgb(0, 0, 255));
}

TEST(WorkspaceView, FrameOutlineKeepsInsideItsSquare)
{
    WorkspaceView view;
    const QImage inner = innerArea(view);
    const QRect frame = WorkspaceGeometry::circlePixels();
    const int y = frame.center().y() + 1;  // off the hatch lines
    EXPECT_TRUE(frameBlue(inner.pixel(frame.left(), y)));
    EXPECT_TRUE(frameBlue(inner.pixel(frame.right(), y)));
    EXPECT_EQ(inner.pixel(frame.left() - 1, y), colours::WorkspaceColour.rgb());
    EXPECT_EQ(inner.pixel(frame.right() + 1, y), colours::WorkspaceColour.rgb());
}

TEST(WorkspaceView, MouseEventsArriveInInnerPixels)
{
    WorkspaceView view;
    QSignalSpy pressed(&view, &WorkspaceView::pressed);
    QSignalSpy moved(&view, &WorkspaceView::moved);
    QSignalSpy released(&view, &WorkspaceView::released);

    // Over the circle's outline too: the frame takes no pointer events.
    const QPoint onFrame = WorkspaceGeometry::circlePixels().topLeft() + QPoint(0, 110) + view.contentsRect().topLeft();
    QTest::mousePress(&view, Qt::RightButton, {}, onFrame);
    QTest::mouseMove(&view, QPoint(-10, 600));
    QTest::mouseRelease(&view, Qt::RightButton, {}, QPoint(-10, 600));

    ASSERT_EQ(pressed.size(), 1);
    EXPECT_EQ(pressed[0][0].value<Qt::MouseButton>(), Qt::RightButton);
    EXPECT_EQ(pressed[0][1].toPointF(), QPointF(132, 214));
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved[0][0].value<Qt::MouseButtons>(), Qt::MouseButtons(Qt::RightButton));
    EXPECT_EQ(moved[0][1].toPointF(), QPointF(-12, 598));
    ASSERT_EQ(released.size(), 1);
    EXPECT_EQ(released[0][1].toPointF(), QPointF(-12, 598));
}

}  // namespace
