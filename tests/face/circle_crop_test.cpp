#include "face/circle_crop.h"

#include "face/face_writer.h"

#include "place/workspace_geometry.h"
#include "support/pictures.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// A picture whose every pixel says where it lies in the picture.
QImage numbered(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, 77));
    return image;
}

// Twips of a picture of the given pixel size at the given pixel place.
QRectF placed(double leftPx, double topPx, const QImage &picture, double factor = 1.0)
{
    return {leftPx * 15, topPx * 15, picture.width() * 15 * factor, picture.height() * 15 * factor};
}

// Which pixels the circle holds, from a crop of a picture that covers it all.
const QImage &circleMask()
{
    static const QImage mask = [] {
        CircleCrop crop;
        crop.crop(flatPicture({600, 600}, qRgb(255, 255, 255)), QRectF(0, 0, 9000, 9000));
        return crop.result();
    }();
    return mask;
}

bool inCircle(int x, int y) { return qAlpha(circleMask().pixel(x, y)) == 255; }

TEST(CircleCrop, StartsAsA216SquareOfTransparentBlack)
{
    CircleCrop crop;
    ASSERT_EQ(crop.result().size(), QSize(216, 216));
    EXPECT_EQ(crop.result().format(), QImage::Format_ARGB32);
    for (int y = 0; y < 216; ++y)
        for (int x = 0; x < 216; ++x)
            ASSERT_EQ(crop.result().pixel(x, y), 0u);
}

TEST(CircleCrop, TakesTheSquareAtTheFrameCornerAtFactorOne)
{
    const QImage picture = numbered(400, 300);
    CircleCrop crop;
    crop.crop(picture, placed(40, 50, picture));
    // Result pixel (x, y) is workspace pixel (132 + x, 104 + y), picture pixel
    // (92 + x, 54 + y).
    for (int y = 0; y < 216; ++y)
        for (int x = 0; x < 216; ++x) {
            const QRgb expected = inCircle(x, y) ? picture.pixel(92 + x, 54 + y) : 0u;
            ASSERT_EQ(crop.result().pixel(x, y), expected) << x << ", " << y;
        }
}

// The circle is inscribed in the square, symmetric, and its edge is sharp,
// also when the picture is scaled smoothly: alpha is 0 or 255, nothing else.
// circle() names the same pixels.
TEST(CircleCrop, CircleIsInscribedSymmetricWithASharpEdge)
{
    const QImage picture = flatPicture({100, 100}, qRgb(250, 250, 250));
    CircleCrop crop;
    crop.crop(picture, placed(0, 0, picture, 5.25));
    bool touches[4] = {};
    int inside = 0;
    for (int y = 0; y < 216; ++y)
        for (int x = 0; x < 216; ++x) {
            const int alpha = qAlpha(crop.result().pixel(x, y));
            ASSERT_TRUE(alpha == 0 || alpha == 255) << x << ", " << y;
            ASSERT_EQ(alpha, qAlpha(crop.result().pixel(215 - x, y))) << x << ", " << y;
            ASSERT_EQ(alpha, qAlpha(crop.result().pixel(x, 215 - y))) << x << ", " << y;
            ASSERT_EQ(alpha, qAlpha(crop.result().pixel(y, x))) << x << ", " << y;
            ASSERT_EQ(CircleCrop::circle().contains(QPoint(x, y)), alpha == 255) << x << ", " << y;
            if (alpha == 255) {
                ++inside;
                touches[0] |= x == 0;
                touches[1] |= y == 0;
                touches[2] |= x == 215;
                touches[3] |= y == 215;
            }
        }
    EXPECT_TRUE(touches[0] && touches[1] && touches[2] && touches[3]);
    EXPECT_NEAR(inside, M_PI * 108 * 108, 100);
    for (QPoint corner : {QPoint(0, 0), QPoint(215, 0), QPoint(0, 215), QPoint(215, 215)})
        EXPECT_EQ(crop.result().pixel(corner), 0u);
}

// Where the picture does not cover the circle the result is transparent black,
// even where an earlier crop had put a picture.
TEST(CircleCrop, UncoveredPartOfTheCircleIsTransparentBlack)
{
    const QImage picture = flatPicture({100, 100}, qRgb(10, 200, 30));
    CircleCrop crop;
    crop.crop(flatPicture({600, 600}, qRgb(255, 255, 255)), placed(0, 0, picture));
    crop.crop(picture, placed(132 + 58, 104 + 58, picture));  // covers result (58..157)^2
    EXPECT_EQ(crop.result().pixel(108, 108), qRgb(10, 200, 30));
    EXPECT_EQ(crop.result().pixel(58, 58), qRgb(10, 200, 30));
    EXPECT_EQ(crop.result().pixel(57, 108), 0u);
    EXPECT_EQ(crop.result().pixel(108, 158), 0u);
    EXPECT_EQ(crop.result().pixel(20, 108), 0u);
}

TEST(CircleCrop, PictureMovedAwayGivesAnAllTransparentResult)
{
    const QImage picture = flatPicture({300, 300}, qRgb(90, 90, 90));
    CircleCrop crop;
    crop.crop(picture, placed(0, 0, picture));
    crop.crop(picture, placed(-5000, 40, picture));
    for (int y = 0; y < 216; ++y)
        for (int x = 0; x < 216; ++x)
            ASSERT_EQ(crop.result().pixel(x, y), 0u) << x << ", " << y;
}

// A picture held only in part, placed so that the crop needs a level made
// of pixels it does not hold: the crop says so and leaves its result alone,
// so no face is written without the picture.
TEST(CircleCrop, APictureThatCannotBeDrawnLeavesTheResultAlone)
{
    const PictureLevels part(numbered(64, 64), QPoint(0, 0), QSize(6400, 6400));
    CircleCrop crop;
    const QImage before = crop.result();
    EXPECT_FALSE(crop.crop(part, QRectF(0, 0, 6400 * 15 / 8.0, 6400 * 15 / 8.0)));
    EXPECT_EQ(crop.result(), before);
    EXPECT_TRUE(
        FaceWriter::face(crop, part, QRectF(0, 0, 6400 * 15 / 8.0, 6400 * 15 / 8.0), FaceColours::Nearest).isNull());
}

TEST(CircleCrop, TwoCropsWithoutAMoveAreIdentical)
{
    const QImage picture = numbered(300, 225);
    const QRectF zoomed(809.5, 1100, 5625, 4218.75);
    CircleCrop crop;
    crop.crop(picture, zoomed);
    const QImage first = crop.result().copy();
    crop.crop(picture, zoomed);
    EXPECT_EQ(crop.result(), first);
    EXPECT_NE(first.pixel(108, 108), 0u);
}

}  // namespace
