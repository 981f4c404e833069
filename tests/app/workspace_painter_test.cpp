/*
 * Checks how a rectangle in twips, 15 to the pixel, becomes whole device pixels, and that painting
 * a picture fills just those. Drawing goes onto a transparent canvas, so pixels the painter leaves
 * alone read 0.
 */
#include "app/workspace_painter.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

struct RectCase {
    QRectF twips;
    QRect pixels;
};

// Each of left, top, width and height goes to the nearest pixel on its own,
// halves to even: 22.5 px -> 22, 23.5 -> 24, -0.5 -> 0, -1.5 -> -2.
TEST(WorkspacePainter, TargetRectRoundsEachSideHalfToEven)
{
    // In the last row 7.4 / 15 = 0.49 goes to 0 and 7.6 / 15 = 0.51 to 1.
    const RectCase cases[] = {
        {{0, 0, 4500, 3375}, {0, 0, 300, 225}},
        {{1372.5, 1522.5, 4500, 3375}, {92, 102, 300, 225}},         // 91.5 -> 92, 101.5 -> 102
        {{809.5, 1100, 5625, 4218.75}, {54, 73, 375, 281}},          // 53.97, 73.33, 281.25
        {{337.5, 352.5, 337.5, 352.5}, {22, 24, 22, 24}},            // 22.5 -> 22, 23.5 -> 24
        {{-7.5, -22.5, 7.5, 22.5}, {0, -2, 0, 2}},                   // -0.5 -> 0, -1.5 -> -2
        {{-1920, -120, 2055, 2055}, {-128, -8, 137, 137}},
        {{7.4, 7.6, 14.9, 15.1}, {0, 1, 1, 1}},
    };
    for (const RectCase &c : cases)
        EXPECT_EQ(WorkspacePainter::targetRect(c.twips), c.pixels) << c.twips.left() << ", " << c.twips.top();
}

// Gives each pixel a colour of its own: 7 and 13 share no factor with 256, so at these sizes red
// tells the column and green the row, and a shift by one pixel can't go unseen.
QImage numbered(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));
    return image;
}

QImage canvas()
{
    QImage image(60, 50, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

TEST(WorkspacePainter, AtFactorOneEveryPicturePixelLandsOnOneDevicePixel)
{
    const QImage picture = numbered(40, 30);
    QImage target = canvas();
    {
        // The inner block ends the painter before the target's pixels are read.
        QPainter painter(&target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);  // must not blur a 1:1 copy
        // 157.5 / 15 = 10.5 goes to the even 10, so the picture starts at (-5, 10) and its first
        // five columns are cut off.
        WorkspacePainter::paint(painter, picture, QRectF(-75, 157.5, 600, 450));  // (-5, 10) px
    }
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) {
            const QPoint source(x + 5, y - 10);
            const QRgb expected = picture.rect().contains(source) ? picture.pixel(source) : 0u;
            ASSERT_EQ(target.pixel(x, y), expected) << x << ", " << y;
        }
}

TEST(WorkspacePainter, ScaledPictureFillsExactlyItsWholePixelRect)
{
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(qRgb(200, 10, 10));
    QImage target = canvas();
    {
        QPainter painter(&target);
        WorkspacePainter::paint(painter, picture, QRectF(45, 45, 187.5, 187.5));  // (3, 3, 12.5 -> 12)
    }
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) {
            // 45 / 15 = 3 and 12 pixels on from there: 3 to 14 in both directions, with no blended
            // edge.
            const bool inside = x >= 3 && x < 15 && y >= 3 && y < 15;
            ASSERT_EQ(target.pixel(x, y), inside ? qRgb(200, 10, 10) : 0u) << x << ", " << y;
        }
}

}  // namespace
