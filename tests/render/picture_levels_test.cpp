#include "render/picture_levels.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

TEST(PictureLevels, TheDeepestLevelStillAsLargeAsTheDrawnSize)
{
    struct Case {
        QSize picture;
        QSize drawn;
        int level;
    };
    const Case cases[] = {
        {{8000, 6000}, {8000, 6000}, 0},  // factor 1
        {{8000, 6000}, {6000, 4500}, 0},  // 0.75: from the picture
        {{8000, 6000}, {4000, 3000}, 1},  // 0.5
        {{8000, 6000}, {2000, 1500}, 2},  // 0.25
        {{7999, 5999}, {2000, 1500}, 2},  // rounding drew it a little larger
        {{8000, 6000}, {2000, 3000}, 1},  // the larger side decides
        {{8000, 6000}, {10000, 7500}, 0}, {{5, 3}, {1, 1}, 2},  // 1.25 x 0.75; level 3 would be 0.375 high
        {{100000, 100000}, {10, 10}, 13}, {{65535, 65535}, {1, 1}, PictureLevels::MaxLevel},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PictureLevels::levelFor(c.picture, c.drawn), c.level)
            << c.picture.width() << " -> " << c.drawn.width();
}

// Every level a drawing of at least a pixel can use, and no more.
TEST(PictureLevels, DeepestLevelComesDownToHalfAPixelOnTheShortSide)
{
    const std::pair<QSize, int> cases[] = {
        {{1, 1}, 1}, {{2, 1}, 1}, {{3, 3}, 2}, {{65000, 100}, 7}, {{8000, 6000}, 13}, {{65535, 65535}, 16}, {{0, 5}, 0},
    };
    for (const auto &[size, deepest] : cases)
        EXPECT_EQ(PictureLevels::deepestLevel(size), deepest) << size.width() << " x " << size.height();
}

TEST(PictureLevels, EachPixelIsTheRoundedMeanOfItsBlockEdgesIncluded)
{
    // 3 x 3 grey: level 1 is 2 x 2 of blocks 2x2, 1x2, 2x1 and 1x1.
    QImage grey(3, 3, QImage::Format_Grayscale8);
    const uchar values[3][3] = {{10, 20, 200}, {30, 41, 100}, {7, 9, 255}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            grey.scanLine(y)[x] = values[y][x];
    const QImage level = PictureLevels(grey).make(1, QRect(0, 0, 2, 2));
    ASSERT_EQ(level.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(level.constScanLine(0)[0], 25);  // 101 / 4 = 25.25
    EXPECT_EQ(level.constScanLine(0)[1], 150);  // 300 / 2
    EXPECT_EQ(level.constScanLine(1)[0], 8);  // 16 / 2
    EXPECT_EQ(level.constScanLine(1)[1], 255);

    // Colour: each channel on its own, alpha too (premultiplied).
    QImage colour(2, 2, QImage::Format_ARGB32_Premultiplied);
    colour.setPixel(0, 0, qRgba(255, 0, 10, 255));
    colour.setPixel(1, 0, qRgba(0, 0, 0, 0));
    colour.setPixel(0, 1, qRgba(1, 100, 20, 128));
    colour.setPixel(1, 1, qRgba(0, 27, 30, 255));
    EXPECT_EQ(PictureLevels(colour).make(1, QRect(0, 0, 1, 1)).pixel(0, 0), qRgba(64, 32, 15, 160));
}

QImage busy(QSize size, QImage::Format format)
{
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgba((x * 7 + y) % 256, (x * y) % 256, (x ^ y) % 256, 128 + (x + y) % 128));
    return image.convertToFormat(format);
}

// Level n straight from the definition: each pixel the rounded mean of its
// block of the (premultiplied) picture.
QRgb blockMean(const QImage &premultiplied, int n, int x, int y)
{
    const int block = 1 << n;
    quint64 sums[4] = {};
    quint64 count = 0;
    for (int sy = y * block; sy < std::min((y + 1) * block, premultiplied.height()); ++sy)
        for (int sx = x * block; sx < std::min((x + 1) * block, premultiplied.width()); ++sx) {
            const QRgb p = reinterpret_cast<const QRgb *>(premultiplied.constScanLine(sy))[sx];
            for (int c = 0; c < 4; ++c)
                sums[c] += (p >> (8 * c)) & 0xff;
            ++count;
        }
    QRgb out = 0;
    for (int c = 0; c < 4; ++c)
        out |= QRgb((sums[c] + count / 2) / count) << (8 * c);
    return out;
}

// Levels built in one pass carry exact sums from level to level: rounding
// a level's means before the next would drift from the definition, and
// sums of 32 x 32 bright pixels need more than 16 bits.
TEST(PictureLevels, EveryBuiltLevelIsTheRoundedMeanOfItsBlockOfThePicture)
{
    QImage bright(70, 66, QImage::Format_RGB32);
    bright.fill(qRgb(255, 254, 253));
    bright.setPixel(69, 65, qRgb(0, 1, 2));
    const QImage pictures[] = {busy(QSize(37, 23), QImage::Format_ARGB32_Premultiplied),
                               busy(QSize(64, 33), QImage::Format_RGB32), bright};
    for (const QImage &picture : pictures) {
        const PictureLevels levels = PictureLevels::build(picture);
        ASSERT_TRUE(levels.complete());
        for (int n = 1; n <= PictureLevels::deepestLevel(picture.size()); ++n) {
            const QSize size = PictureLevels::size(picture.size(), n);
            ASSERT_EQ(levels.level(n).isNull(), n < PictureLevels::FirstKept);
            const QImage level =
                n < PictureLevels::FirstKept ? levels.make(n, QRect(QPoint(0, 0), size)) : levels.level(n);
            ASSERT_EQ(level.size(), size);
            for (int y = 0; y < level.height(); ++y)
                for (int x = 0; x < level.width(); ++x)
                    ASSERT_EQ(reinterpret_cast<const QRgb *>(level.constScanLine(y))[x], blockMean(picture, n, x, y))
                        << picture.width() << " x " << picture.height() << ", level " << n << " at " << x << ", " << y;
        }
    }
}

TEST(PictureLevels, ACancelledBuildKeepsNoLevel)
{
    const std::atomic_bool cancel(true);
    const PictureLevels levels = PictureLevels::build(busy(QSize(40, 40), QImage::Format_RGB32), &cancel);
    EXPECT_FALSE(levels.complete());
    EXPECT_TRUE(levels.level(2).isNull());
    EXPECT_FALSE(levels.level(0).isNull());
}

// A part made on its own is that part of the whole level, for every kind of
// picture: the crop makes parts, the screen keeps whole levels.
TEST(PictureLevels, APartIsThatPartOfTheWholeLevel)
{
    const QImage::Format formats[] = {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied,
                                      QImage::Format_Grayscale8, QImage::Format_ARGB32, QImage::Format_Indexed8};
    for (QImage::Format format : formats) {
        const PictureLevels levels = PictureLevels::build(busy(QSize(61, 45), format));
        ASSERT_EQ(PictureLevels::deepestLevel(QSize(61, 45)), 6);
        for (int n = 1; n <= 6; ++n) {
            const QSize size = PictureLevels::size(QSize(61, 45), n);
            const QImage whole =
                n < PictureLevels::FirstKept ? levels.make(n, QRect(QPoint(0, 0), size)) : levels.level(n);
            ASSERT_EQ(whole.size(), QSize((61 + (1 << n) - 1) >> n, (45 + (1 << n) - 1) >> n));
            for (const QRect part :
                 {QRect(0, 0, 1, 1), QRect(0, 0, 3, 2) & whole.rect(), QRect(1, 1, 5, 4) & whole.rect(),
                  QRect(whole.width() - 1, whole.height() - 1, 1, 1)}) {
                if (part.isEmpty())  // copy() would give the whole
                    continue;
                const QImage made = PictureLevels(levels.picture()).make(n, part);
                EXPECT_TRUE(made == whole.copy(part)) << "format " << format << ", level " << n;
            }
        }
    }
}

// A decoder's reduced decodes are levels 1 to d themselves; every deeper
// level is the box means of level d, not of the picture, whether built
// whole or made in part from level d held in part.
TEST(PictureLevels, DeeperLevelsAreTheBoxMeansOfTheDeepestSource)
{
    const QSize size(75, 45);
    const QImage picture = busy(size, QImage::Format_RGB32);
    // Unlike the picture's means, so that a level made from the wrong source shows.
    const QImage first = busy(PictureLevels::size(size, 1), QImage::Format_RGB32).mirrored(true, false);
    const QImage second = busy(PictureLevels::size(size, 2), QImage::Format_RGB32).mirrored(false, true);
    const PictureLevels levels = PictureLevels::build(PictureLevels(size, {{picture, {}}, {first, {}}, {second, {}}}));
    ASSERT_TRUE(levels.complete());
    EXPECT_EQ(levels.level(1), first);
    EXPECT_EQ(levels.level(2), second);
    const QRect held(4, 4, 8, 7);
    const PictureLevels part(size, {{}, {}, {second.copy(held), held.topLeft()}});
    for (int n = 3; n <= PictureLevels::deepestLevel(size); ++n) {
        const QImage &level = levels.level(n);
        ASSERT_EQ(level.size(), PictureLevels::size(size, n));
        for (int y = 0; y < level.height(); ++y)
            for (int x = 0; x < level.width(); ++x)
                ASSERT_EQ(level.pixel(x, y), blockMean(second, n - 2, x, y)) << "level " << n;
    }
    // Parts of levels 3 and 4 whose blocks lie in the part held.
    EXPECT_EQ(part.make(3, QRect(2, 2, 3, 2)), levels.level(3).copy(2, 2, 3, 2));
    EXPECT_EQ(part.make(4, QRect(1, 1, 1, 1)), levels.level(4).copy(1, 1, 1, 1));
    EXPECT_EQ(part.make(2, QRect(4, 4, 2, 2)), second.copy(4, 4, 2, 2));
    // Of a source not held, nothing is made.
    EXPECT_TRUE(part.make(1, QRect(0, 0, 1, 1)).isNull());
    EXPECT_TRUE(part.make(0, QRect(0, 0, 1, 1)).isNull());
}

// A part held for one drawing may not cover what another asks for: the
// pixels outside it are refused, never read (the crash this pins read at
// left = -32152).
TEST(PictureLevels, APartOutsideThePixelsHeldIsRefused)
{
    const QImage held = busy(QSize(40, 30), QImage::Format_RGB32);
    const PictureLevels part(held, QPoint(1000, 2000), QSize(4000, 3000));
    EXPECT_FALSE(part.make(1, QRect(500, 1000, 20, 15)).isNull());
    for (const QRect asked :
         {QRect(0, 0, 20, 15), QRect(499, 1000, 20, 15), QRect(500, 1000, 21, 15), QRect(1990, 1490, 10, 10)})
        EXPECT_TRUE(part.make(1, asked).isNull()) << asked.x() << "," << asked.y();
    EXPECT_TRUE(part.make(0, QRect(990, 2000, 20, 20)).isNull());
    EXPECT_EQ(part.make(0, QRect(1000, 2000, 40, 30)), held);
}

}  // namespace
