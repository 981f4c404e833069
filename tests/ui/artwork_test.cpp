/*
 * Checks the artwork as it is really rendered: sizes, device pixel ratios, transparency and the
 * pointers' colours and hot spots. Most tests turn a pixmap into an ARGB image through imageOf and
 * then look at its pixels, so a missing or blank source shows up as too few colours. The pointers
 * share one parameterised test, run once for each cursor. Drawing pixmaps needs a running
 * QGuiApplication.
 */
#include "ui/artwork.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSet>

namespace {

using Picture = Artwork::Picture;

// The loops below cover just the pictures listed here.
const QList<Picture> AllPictures{Picture::TitleIcon, Picture::Minimise,   Picture::Close,       Picture::ToolOpen,
                                 Picture::ToolSave,  Picture::ToolZoomIn, Picture::ToolZoomOut, Picture::ToolMove,
                                 Picture::ToolHelp,  Picture::Logo};

// One fixed format lets alpha and colours be compared exactly, whatever format the pixmap uses.
QImage imageOf(const QPixmap &pixmap) { return pixmap.toImage().convertToFormat(QImage::Format_ARGB32); }

// Transparent counts as a colour too, so a blank picture gives 1.
int distinctColours(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

TEST(Artwork, PicturesHaveTheirSizes)
{
    EXPECT_EQ(Artwork::size(Picture::TitleIcon), QSize(24, 24));
    EXPECT_EQ(Artwork::size(Picture::Minimise), QSize(20, 20));
    EXPECT_EQ(Artwork::size(Picture::Close), QSize(20, 20));
    for (Picture tool : {Picture::ToolOpen, Picture::ToolSave, Picture::ToolZoomIn, Picture::ToolZoomOut,
                         Picture::ToolMove, Picture::ToolHelp})
        EXPECT_EQ(Artwork::size(tool), QSize(24, 24));
    EXPECT_EQ(Artwork::size(Picture::Logo), QSize(72, 72));
}

TEST(Artwork, EveryPictureIsDrawnAtTheRatioAsked)
{
    for (Picture picture : AllPictures) {
        const QSize size = Artwork::size(picture);
        for (qreal ratio : {1.0, 2.0}) {
            const QPixmap pixmap = Artwork::pixmap(picture, ratio);
            SCOPED_TRACE(testing::Message() << "picture " << int(picture) << " at " << ratio);
            // A 24 x 24 picture at ratio 2 must hold 48 x 48 device pixels and still measure 24 x
            // 24 in logical ones.
            EXPECT_EQ(pixmap.size(), size * ratio);
            EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
            EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), size);
            // Edge smoothing alone gives a drawn picture many shades, so more than 8 is a low bar
            // that an empty or single-coloured one misses.
            EXPECT_GT(distinctColours(imageOf(pixmap)), 8) << "blank or flat";
        }
    }
}

// The tool strip's, title's and About box's colours show around these.
TEST(Artwork, TransparentPicturesHaveClearCorners)
{
    for (Picture picture : AllPictures) {
        // These two are full button faces, and ButtonFacesAreOpaque asks the opposite of them.
        if (picture == Picture::Minimise || picture == Picture::Close)
            continue;
        const QImage image = imageOf(Artwork::pixmap(picture, 2.0));
        const int r = image.width() - 1, b = image.height() - 1;
        for (QPoint corner : {QPoint(0, 0), QPoint(r, 0), QPoint(0, b), QPoint(r, b)})
            EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << "picture " << int(picture);
    }
}

TEST(Artwork, ButtonFacesAreOpaque)
{
    for (Picture face : {Picture::Minimise, Picture::Close}) {
        const QImage image = imageOf(Artwork::pixmap(face));
        // ASSERT ends the test at the first clear pixel, where EXPECT could report hundreds.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(qAlpha(image.pixel(x, y)), 255) << "face " << int(face) << " at " << x << ", " << y;
    }
}

TEST(Artwork, WindowIconComesInEverySize)
{
    const QIcon icon = Artwork::windowIcon();
    // availableSizes shows that each size was added by itself, not scaled from another when asked
    // for.
    for (int side : {16, 24, 32, 48, 64}) {
        EXPECT_TRUE(icon.availableSizes().contains(QSize(side, side))) << side;
        EXPECT_GT(distinctColours(imageOf(icon.pixmap(side))), 8) << side;
    }
}

// The cursor functions are overloaded, so each case holds a captureless lambda, which picks the
// overload taking a ratio and converts to a plain function pointer.
struct PointerCase {
    const char *name;
    QCursor (*make)(qreal);
    QPoint hotSpot;
};

class PointerTest : public testing::TestWithParam<PointerCase> {};

TEST_P(PointerTest, IsTwoColouredWithItsHotSpotOnTheHand)
{
    for (qreal ratio : {1.0, 2.0}) {
        const QCursor cursor = GetParam().make(ratio);
        // The hot spot stays in logical pixels and must not grow with the ratio, unlike the
        // pixmap.
        EXPECT_EQ(cursor.hotSpot(), GetParam().hotSpot);
        EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32) * ratio);
        EXPECT_EQ(cursor.pixmap().devicePixelRatio(), ratio);

        const QImage image = imageOf(cursor.pixmap());
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                colours.insert(image.pixel(x, y));
        // The sets must be equal: a shade left by smoothing fails, and so does a pointer lacking
        // its outline, its fill or its clear surround.
        EXPECT_EQ(colours, QSet<QRgb>({qRgba(0, 0, 0, 0), qRgb(0, 0, 0), qRgb(255, 255, 255)}));
        // The image is in device pixels, so hot spot (8, 9) is looked up at (16, 18) for ratio 2.
        EXPECT_EQ(qAlpha(image.pixel(GetParam().hotSpot * ratio)), 255) << "hot spot off the hand at " << ratio;
    }
}

// The last argument names each test after its case, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Pointers, PointerTest,
    testing::Values(PointerCase{"OpenHand", [](qreal r) { return Artwork::openHandCursor(r); }, {8, 9}},
                    PointerCase{"GrabbingHand", [](qreal r) { return Artwork::grabbingHandCursor(r); }, {8, 9}},
                    PointerCase{"Link", [](qreal r) { return Artwork::linkCursor(r); }, {6, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

// Compared with the application's own ratio, so the test holds on any screen.
TEST(Artwork, PointersWithoutARatioUseTheScreens)
{
    EXPECT_EQ(Artwork::openHandCursor().hotSpot(), QPoint(8, 9));
    EXPECT_EQ(Artwork::linkCursor().pixmap().size(), QSize(32, 32) * qGuiApp->devicePixelRatio());
}

}  // namespace
