#include "app/workspace_view.h"
#include "face/circle_crop.h"
#include "face/face_writer.h"
#include "place/picture_document.h"
#include "place/workspace_geometry.h"
#include "render/workspace_painter.h"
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

// The dark pixels of the text in the circle, its blue frame aside.
int textPixelsInCircle(WorkspaceView &view)
{
    const QImage circle = innerArea(view).copy(WorkspaceGeometry::cropPixels());
    int dark = 0;
    for (int y = 0; y < circle.height(); ++y)
        for (int x = 0; x < circle.width(); ++x)
            dark += qGray(circle.pixel(x, y)) < 100 && !frameBlue(circle.pixel(x, y));
    return dark;
}

// Before a picture the circle says how to start; screen readers hear that,
// then the zoom and the dithering.
TEST(WorkspaceView, SaysHowToStartAndTellsReadersTheZoomAndDithering)
{
    PictureDocument document;
    WorkspaceView view;
    view.setDocument(&document);
    EXPECT_EQ(WorkspaceView::startHint(), QStringLiteral("打开 (Ctrl+O)\n或把图片拖到这里"));
    EXPECT_GT(textPixelsInCircle(view), 100);
    EXPECT_EQ(view.accessibleName(), QStringLiteral("图片工作区"));
    EXPECT_EQ(view.accessibleDescription(), QStringLiteral("打开 (Ctrl+O)，或把图片拖到这里。色彩抖动：关"));

    QImage light(300, 300, QImage::Format_RGB32);
    light.fill(qRgb(200, 220, 240));
    document.open(light);
    view.showDocument();
    EXPECT_EQ(textPixelsInCircle(view), 0);
    EXPECT_EQ(view.accessibleDescription(), QStringLiteral("缩放 100%，色彩抖动：关"));
    document.model().zoomIn();
    document.model().zoomIn();
    document.setFaceColours(FaceColours::Dithered);
    view.showDocument();
    EXPECT_EQ(view.accessibleDescription(), QStringLiteral("缩放 150%，色彩抖动：开"));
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

// The view drawn at a device pixel ratio, whole.
QImage drawnAt(WorkspaceView &view, qreal ratio)
{
    QImage drawn(view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    drawn.setDevicePixelRatio(ratio);
    view.render(&drawn);
    return drawn.convertToFormat(QImage::Format_RGB32);
}

// A photo with a band whose pixels the file makes transparent, at 0.75
// and moved left until it covers about half the circle.
PictureDocument &halfCoveringDocument()
{
    static PictureDocument document = [] {
        QImage photo = photoLikePicture(QSize(700, 500), 5).convertToFormat(QImage::Format_ARGB32);
        for (int y = 200; y < 240; ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, (photo.pixel(x, y) & RGB_MASK) | (100u << 24));
        PictureDocument made;
        made.open(photo);
        made.keepLevels(PictureLevels::build(photo));
        made.model().zoomIn();  // from the framing's 0.5
        made.model().moveBySteps(-80, 0);
        return made;
    }();
    return document;
}

// The circle shows the saved file's own pixels, in either colours and at
// either pixel ratio: each face pixel fills its logical pixel. Where the
// file is transparent inside the circle, the workspace shows as it does
// with no picture.
TEST(WorkspaceView, CircleShowsTheSavedFacePixelForPixel)
{
    PictureDocument &document = halfCoveringDocument();
    WorkspaceView empty;
    WorkspaceView view;
    view.setDocument(&document);
    const QRect square = WorkspaceGeometry::cropPixels();
    const QPoint corner = square.topLeft() + view.contentsRect().topLeft();
    // The frame's outline is drawn over the rim of the face.
    const QPointF frameCentre = QRectF(WorkspaceGeometry::circlePixels()).center();
    const double clearOfOutline = WorkspaceGeometry::circlePixels().width() / 2.0 - 3;
    const QTemporaryDir dir;
    for (const FaceColours colours : {FaceColours::Nearest, FaceColours::Dithered}) {
        document.setFaceColours(colours);
        CircleCrop crop;
        ASSERT_TRUE(FaceWriter::write(crop, document.levels(), document.model().pictureRect(), dir.filePath("face.gif"),
                                      {}, colours)
                        .isWritten());
        const QImage face = QImage(dir.filePath("face.gif")).convertToFormat(QImage::Format_ARGB32);
        for (const qreal ratio : {1.0, 2.0}) {
            const QImage drawn = drawnAt(view, ratio);
            const QImage workspace = drawnAt(empty, ratio);
            int opaque = 0, clear = 0;
            for (int y = 0; y < square.height(); ++y)
                for (int x = 0; x < square.width(); ++x) {
                    const QPoint at(x, y);
                    if (!CircleCrop::circle().contains(at) ||
                        QLineF(frameCentre, QPointF(at + square.topLeft()) + QPointF(0.5, 0.5)).length() >=
                            clearOfOutline)
                        continue;
                    const bool inFace = qAlpha(face.pixel(at)) == 255;
                    (inFace ? opaque : clear) += 1;
                    for (int dy = 0; dy < ratio; ++dy)
                        for (int dx = 0; dx < ratio; ++dx) {
                            const QPoint device = (corner + at) * ratio + QPoint(dx, dy);
                            ASSERT_EQ(drawn.pixel(device), inFace ? face.pixel(at) : workspace.pixel(device))
                                << x << ", " << y << " ratio " << ratio << " dithered "
                                << (colours == FaceColours::Dithered);
                        }
                }
            EXPECT_GT(opaque, 10000);
            EXPECT_GT(clear, 10000);
        }
    }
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

// The early part of a picture shows in the circle the very face the whole
// picture gives there: nothing changes inside the circle when it arrives.
TEST(WorkspaceView, AnEarlyPartShowsTheWholePicturesFace)
{
    const QImage photo = photoLikePicture(QSize(900, 700), 9);
    PictureDocument document;
    document.setFaceColours(FaceColours::Dithered);
    WorkspaceView view;
    view.setDocument(&document);
    WorkspaceModel placed;
    placed.open(photo.size());
    const QRect part = WorkspacePainter::sourceRect(photo.size(), placed.pictureRect(),
                                                    QRectF(QPointF(0, 0), QSizeF(WorkspaceGeometry::rootPixels())))
                           .part;
    view.showEarlyPicture(PictureLevels(photo.copy(part), part.topLeft(), photo.size()), placed.pictureRect());
    const QImage early = innerArea(view);
    view.clearEarlyPicture();
    document.open(photo);
    const QImage whole = innerArea(view);
    const QRect square = WorkspaceGeometry::cropPixels();
    for (int y = 0; y < square.height(); ++y)
        for (int x = 0; x < square.width(); ++x) {
            const QPoint at = square.topLeft() + QPoint(x, y);
            if (CircleCrop::circle().contains(QPoint(x, y))) {
                ASSERT_EQ(early.pixel(at), whole.pixel(at)) << x << ", " << y;
            }
        }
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
