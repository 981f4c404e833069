/*
 * Checks the drawn window skin pixel by pixel, and the window mask that must match it. The skin is
 * a fixed 496 x 498 image of outline, bands, frame and workspace field with see-through rounded
 * corners. Single pixels at the boundaries pin the bands, scans of the whole image pin the
 * corners, and the mask is compared with the skin's own alpha. A finer ratio is checked against
 * the plain image.
 */
#include "app/window_skin.h"

#include <QBitmap>

#include <gtest/gtest.h>

namespace {

constexpr QRgb Black = qRgb(0, 0, 0);
constexpr QRgb White = qRgb(255, 255, 255);
constexpr QRgb TitleTop = qRgb(215, 240, 252);
constexpr QRgb ToolBand = qRgb(234, 248, 211);
constexpr QRgb Frame = qRgb(231, 246, 218);
// One step away from ToolBand in red and in blue, and only a few from Frame, so a mixed-up band
// shows only under exact comparison.
constexpr QRgb FrameLine = qRgb(233, 248, 212);
constexpr QRgb Workspace = qRgb(220, 237, 246);
constexpr QRgb SeeThrough = qRgba(0, 0, 0, 0);

struct SkinPixel {
    int x, y;
    QRgb colour;
};

// GoogleTest prints a parameter through this operator; without it a failure would list the
// struct's raw bytes instead of the position.
std::ostream &operator<<(std::ostream &out, const SkinPixel &p) { return out << "(" << p.x << ", " << p.y << ")"; }

class SkinPixelTest : public testing::TestWithParam<SkinPixel> {};

TEST_P(SkinPixelTest, HasItsBandColour)
{
    const SkinPixel p = GetParam();
    const QImage skin = WindowSkin::image();
    // fromRgba keeps the alpha, which QColor's constructor from a QRgb drops, so a see-through
    // pixel is told from opaque black.
    EXPECT_EQ(QColor::fromRgba(skin.pixel(p.x, p.y)), QColor::fromRgba(p.colour));
}

INSTANTIATE_TEST_SUITE_P(Boundaries, SkinPixelTest,
                         testing::Values(
                             // outline on all four sides
                             SkinPixel{100, 0, Black}, SkinPixel{100, 497, Black}, SkinPixel{0, 100, Black},
                             SkinPixel{495, 100, Black},
                             // title band shading, white from row 20 to row 28
                             SkinPixel{100, 1, TitleTop}, SkinPixel{100, 19, qRgb(253, 254, 255)},
                             SkinPixel{1, 20, White}, SkinPixel{494, 28, White},
                             // tool band
                             SkinPixel{1, 29, ToolBand}, SkinPixel{494, 60, ToolBand},
                             // frame with its line, and the workspace field inside it
                             SkinPixel{100, 61, Frame}, SkinPixel{100, 62, FrameLine}, SkinPixel{100, 65, Frame},
                             SkinPixel{100, 66, Workspace}, SkinPixel{6, 100, Workspace}, SkinPixel{5, 100, Frame},
                             SkinPixel{2, 100, FrameLine}, SkinPixel{1, 100, Frame}, SkinPixel{489, 100, Workspace},
                             SkinPixel{490, 100, Frame}, SkinPixel{493, 100, FrameLine}, SkinPixel{494, 100, Frame},
                             SkinPixel{100, 491, Workspace}, SkinPixel{100, 492, Frame}, SkinPixel{100, 495, FrameLine},
                             SkinPixel{100, 496, Frame},
                             // rounded corners: cut 7 pixels along each edge, outline where the cut ends
                             SkinPixel{0, 0, SeeThrough}, SkinPixel{6, 0, SeeThrough}, SkinPixel{7, 0, Black},
                             SkinPixel{0, 6, SeeThrough}, SkinPixel{0, 7, Black}, SkinPixel{1, 1, SeeThrough},
                             SkinPixel{7, 1, TitleTop}, SkinPixel{495, 0, SeeThrough}, SkinPixel{488, 0, Black},
                             SkinPixel{0, 497, SeeThrough}, SkinPixel{7, 497, Black}, SkinPixel{495, 497, SeeThrough},
                             SkinPixel{0, 491, Black}, SkinPixel{1, 491, Frame}, SkinPixel{1, 492, Black}));

TEST(WindowSkin, LeavesNinetyPixelsSeeThroughInTheCornersOnly)
{
    const QImage skin = WindowSkin::image();
    ASSERT_EQ(skin.size(), QSize(496, 498));
    int seeThrough = 0;
    for (int y = 0; y < skin.height(); ++y)
        for (int x = 0; x < skin.width(); ++x) {
            const int alpha = qAlpha(skin.pixel(x, y));
            ASSERT_TRUE(alpha == 0 || alpha == 255) << x << ", " << y;
            if (alpha == 0) {
                ++seeThrough;
                // x > 488 and y > 490 are the last seven columns and rows of 496 x 498, the
                // counterparts of x < 7 and y < 7.
                const bool inCorner = (x < 7 || x > 488) && (y < 7 || y > 490);
                EXPECT_TRUE(inCorner) << x << ", " << y;
            }
        }
    EXPECT_EQ(seeThrough, 90);
}

TEST(WindowSkin, LeftAndRightCornersMirrorEachOther)
{
    const QImage skin = WindowSkin::image();
    // Only left and right are compared, since top and bottom differ: (0, 6) is see-through while
    // its counterpart (0, 491) is outline. The rows span both corner bands and one row beyond
    // each.
    for (int y : {0, 1, 2, 3, 4, 5, 6, 7, 490, 491, 492, 493, 494, 495, 496, 497})
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(skin.pixel(x, y), skin.pixel(495 - x, y)) << x << ", " << y;
}

// Every opaque pixel beside a see-through one is outline, so the black line
// follows the rounding without a gap.
TEST(WindowSkin, OutlineFollowsTheRounding)
{
    const QImage skin = WindowSkin::image();
    // Points outside count as see-through, which makes the image's border rows and columns edges
    // too; testing the rect first keeps pixel() from being called out of range.
    const auto seeThrough = [&](int x, int y) { return !skin.rect().contains(x, y) || qAlpha(skin.pixel(x, y)) == 0; };
    for (int y = 0; y < skin.height(); ++y)
        for (int x = 0; x < skin.width(); ++x) {
            if (seeThrough(x, y))
                continue;
            const bool edge =
                seeThrough(x - 1, y) || seeThrough(x + 1, y) || seeThrough(x, y - 1) || seeThrough(x, y + 1);
            if (edge) {
                EXPECT_EQ(skin.pixel(x, y), Black) << x << ", " << y;
            }
        }
}

TEST(WindowSkin, MaskCoversExactlyTheOpaqueSkin)
{
    // The window is larger than the skin, so columns 496 to 501 and rows 498 to 501 must stay
    // outside the mask.
    const QRegion mask = WindowSkin::mask(QSize(502, 502));
    for (QPoint in : {QPoint(250, 250), QPoint(7, 0), QPoint(0, 7), QPoint(488, 0), QPoint(495, 7), QPoint(7, 497),
                      QPoint(495, 491)})
        EXPECT_TRUE(mask.contains(in)) << in.x() << ", " << in.y();
    for (QPoint out : {QPoint(0, 0), QPoint(495, 0), QPoint(0, 497), QPoint(495, 497), QPoint(496, 100),
                       QPoint(501, 250), QPoint(250, 498), QPoint(250, 501), QPoint(501, 501)})
        EXPECT_FALSE(mask.contains(out)) << out.x() << ", " << out.y();

    // The rectangles of a QRegion don't overlap, so their areas add up to the pixel count: 247008
    // - 90 = 246918.
    long long area = 0;
    for (const QRect &r : mask)
        area += static_cast<long long>(r.width()) * r.height();
    EXPECT_EQ(area, 496 * 498 - 90);
    // Exactly the pixels the skin draws opaque.
    EXPECT_EQ(mask, QRegion(QBitmap::fromImage(WindowSkin::image().createAlphaMask())));
}

TEST(WindowSkin, MaskStaysInsideASmallerWindow)
{
    // The rounding at the top left doesn't shrink the box: row 0 still has pixels from x = 7 on
    // and column 0 from y = 7 on.
    EXPECT_EQ(WindowSkin::mask(QSize(100, 50)).boundingRect(), QRect(0, 0, 100, 50));
}

TEST(WindowSkin, FinerRatioRepeatsEachSkinPixel)
{
    const QImage fine = WindowSkin::image(2.0);
    const QImage skin = WindowSkin::image();
    EXPECT_EQ(fine.size(), QSize(992, 996));
    EXPECT_EQ(fine.devicePixelRatio(), 2.0);
    // pixel() counts device pixels whatever the ratio, so skin pixel (7, 0) covers (14, 0) to (15,
    // 1); the two offsets test opposite corners of that block.
    for (QPoint p : {QPoint(100, 1), QPoint(100, 62), QPoint(7, 0), QPoint(0, 0), QPoint(250, 250)})
        for (QPoint d : {QPoint(0, 0), QPoint(1, 1)})
            EXPECT_EQ(fine.pixel(p * 2 + d), skin.pixel(p)) << p.x() << ", " << p.y();
}

}  // namespace
