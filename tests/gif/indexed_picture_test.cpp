/*
 * Checks how pixels become the palette indices a GIF stores, first in ColourCube and then in
 * IndexedPicture::capture. The cube tests fix the order of the entries and compare the fast row
 * mapping with a plain search over the palette. The capture tests then cover the sources of an
 * index: the cube for most formats, the picture's own table for Indexed8, and the transparent
 * index for clear pixels. Later cases rely on the cube's numbering, where an index is red + 5 x
 * green + 25 x blue with each level from 0 to 4.
 */
#include "gif/colour_cube.h"
#include "gif/indexed_picture.h"

#include <QImage>
#include <gtest/gtest.h>
#include <random>

namespace {

// The lowest entry of the cube nearest to the colour, by squared distance.
int nearestByHand(QRgb colour)
{
    // The strict comparison below keeps the first of equally near entries. (32, 32, 32) is 3072
    // away from both entry 0 and entry 1, (64, 0, 0), and so gives 0. The largest possible
    // distance, 3 x 255 x 255 = 195075, fits an int easily.
    int best = 0;
    int bestDistance = INT_MAX;
    for (int k = 0; k < ColourCube::Colours; ++k) {
        const QRgb entry = ColourCube::palette()[k];
        const int dr = qRed(entry) - qRed(colour), dg = qGreen(entry) - qGreen(colour),
                  db = qBlue(entry) - qBlue(colour);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            best = k;
            bestDistance = distance;
        }
    }
    return best;
}

QImage filled(QSize size, QImage::Format format, QRgb colour)
{
    // Filling with a QColor converts the colour to the image's format, premultiplying where
    // needed; the integer overload of fill would store the raw value. QColor::fromRgba keeps the
    // alpha, which the plain QColor(QRgb) constructor drops.
    QImage image(size, format);
    image.fill(QColor::fromRgba(colour));
    return image;
}

QImage oneColour(QImage::Format format, QRgb colour) { return filled({1, 1}, format, colour); }

TEST(ColourCube, EntriesRunRedFastestAndEndInBlack)
{
    // The levels are 0, 64, 128, 192 and 255. Mid grey has level 2 in each channel: 2 + 5 x 2 + 25
    // x 2 = 62. Entries from 125 on are black padding, which the transparency rule uses as a
    // second black.
    const std::pair<int, QRgb> entries[] = {
        {0, qRgb(0, 0, 0)},      {1, qRgb(64, 0, 0)},  {4, qRgb(255, 0, 0)},      {5, qRgb(0, 64, 0)},
        {24, qRgb(255, 255, 0)}, {25, qRgb(0, 0, 64)}, {62, qRgb(128, 128, 128)}, {124, qRgb(255, 255, 255)},
        {125, qRgb(0, 0, 0)},    {255, qRgb(0, 0, 0)},
    };
    for (const auto &[index, colour] : entries)
        EXPECT_EQ(ColourCube::palette()[index], colour) << "entry " << index;
}

TEST(ColourCube, MapsToTheNearestEntryWithTiesToTheLower)
{
    // The red values sit on both sides of each midpoint. 32, 96 and 160 are exact ties and go to
    // the lower level. 192 and 255 have no whole midpoint: 223 is 31 away from 192, while 224 is
    // 31 away from 255.
    const std::pair<QRgb, int> cases[] = {
        {qRgb(255, 0, 0), 4},  {qRgb(255, 255, 255), 124}, {qRgb(128, 128, 128), 62}, {qRgb(0, 0, 0), 0},
        {qRgb(32, 32, 32), 0}, {qRgb(33, 0, 0), 1},        {qRgb(96, 0, 0), 1},       {qRgb(97, 0, 0), 2},
        {qRgb(160, 0, 0), 2},  {qRgb(161, 0, 0), 3},       {qRgb(223, 0, 0), 3},      {qRgb(224, 0, 0), 4},
        {qRgb(0, 96, 0), 5},   {qRgb(0, 0, 224), 100},
    };
    for (const auto &[colour, index] : cases)
        EXPECT_EQ(ColourCube::indexOf(colour), index) << std::hex << colour;

    std::mt19937 random(99);
    std::vector<QRgb> row(20011);  // not a multiple of any vector width
    for (QRgb &colour : row)
        colour = 0xff000000u | (random() & 0xffffffu);
    std::vector<quint8> indices(row.size());
    // The whole row goes through in one call, and each index is then compared with the slow
    // search, so a slip in the leftover pixels at the end shows too.
    ColourCube::mapRow(row.data(), indices.data(), static_cast<int>(row.size()));
    for (size_t i = 0; i < row.size(); ++i)
        ASSERT_EQ(indices[i], nearestByHand(row[i])) << std::hex << row[i];
}

TEST(IndexedPicture, EveryFormatButIndexedIsMappedToTheCube)
{
    const QImage::Format formats[] = {
        QImage::Format_RGB32,  QImage::Format_ARGB32,   QImage::Format_ARGB32_Premultiplied,
        QImage::Format_RGB888, QImage::Format_RGBA8888, QImage::Format_RGB16};
    // These colours use only 0 and 255 in each channel, so they survive even the 16-bit format
    // unchanged and one expected index serves every format.
    const std::pair<QRgb, int> colours[] = {
        {qRgb(255, 0, 0), 4}, {qRgb(255, 255, 255), 124}, {qRgb(0, 0, 0), 0}, {qRgb(0, 255, 0), 20}};
    for (QImage::Format format : formats) {
        for (const auto &[colour, index] : colours) {
            const IndexedPicture picture = IndexedPicture::capture(oneColour(format, colour), nullptr, false, 0);
            EXPECT_EQ(picture.row(0)[0], index) << "format " << format << std::hex << " colour " << colour;
            EXPECT_EQ(picture.palette(), ColourCube::palette());
        }
    }
    const IndexedPicture grey =
        IndexedPicture::capture(oneColour(QImage::Format_Grayscale8, qRgb(128, 128, 128)), nullptr, false, 0);
    EXPECT_EQ(grey.row(0)[0], 62);
    // A Mono picture has a colour table too, but it is not kept: pixel value 1 is looked up as
    // white and mapped to cube entry 124.
    QImage bilevel(1, 1, QImage::Format_Mono);
    bilevel.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    bilevel.fill(1);
    const IndexedPicture mono = IndexedPicture::capture(bilevel, nullptr, false, 0);
    EXPECT_EQ(mono.row(0)[0], 124);
}

TEST(IndexedPicture, HalfTransparentPixelsAreUnpremultipliedFirst)
{
    // (200, 100, 0) at alpha 128, without the transparency rule: mapped by
    // its own colour, not the darker stored one.
    const IndexedPicture picture = IndexedPicture::capture(
        oneColour(QImage::Format_ARGB32_Premultiplied, qRgba(200, 100, 0, 128)), nullptr, false, 0);
    // Its own colour has levels 3, 2, 0 and gives index 13. The stored pixel is about (100, 50,
    // 0), with levels 2, 1, 0, and would give 7.
    EXPECT_EQ(picture.row(0)[0], ColourCube::indexOf(qRgb(200, 100, 0)));
}

TEST(IndexedPicture, TransparentIndexIsTheFirstEntryOfTheColour)
{
    // The transparent colour is written as blue, green, red from the top byte down, unlike a QRgb:
    // 0x0000FF is red, entry 4, and 0xFF0000 is blue, entry 100.
    const std::pair<qint32, int> cubeCases[] = {{0, 0},        {0xFFFFFF, 124}, {0x808080, 62},
                                                {0x0000FF, 4}, {0xFF0000, 100}, {0x000001, 0}};
    for (const auto &[colour, index] : cubeCases) {
        const IndexedPicture picture =
            IndexedPicture::capture(oneColour(QImage::Format_RGB32, 0), nullptr, true, colour);
        EXPECT_EQ(picture.transIndex(), index) << std::hex << colour;
    }

    QImage indexed(1, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 255, 0)});
    indexed.fill(2);
    // Green stands at 1 and 2, and the first counts even though the pixel uses 2. Black is found
    // at 3, the first padding entry. 0x123456 is not in the table and falls back to 0; a nearest
    // match would have given 3.
    const std::pair<qint32, int> tableCases[] = {{0x00FF00, 1}, {0x0000FF, 0}, {0, 3}, {0x123456, 0}};
    for (const auto &[colour, index] : tableCases) {
        const IndexedPicture picture = IndexedPicture::capture(indexed, nullptr, true, colour);
        EXPECT_EQ(picture.transIndex(), index) << std::hex << colour;
    }
}

TEST(IndexedPicture, IndexedPicturesKeepTheirIndicesAndTablePaddedWithBlack)
{
    // With three bytes of padding after each row, code that read the pixels as one unbroken run
    // would shift the second row. The pattern moves by one from row to row, so swapped rows would
    // show as well.
    QImage indexed(221, 2, QImage::Format_Indexed8);  // rows padded to 224 bytes
    indexed.setColorTable({qRgb(10, 20, 30), qRgb(40, 50, 60), qRgb(70, 80, 90)});
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 221; ++x)
            indexed.setPixel(x, y, (x + y) % 3);
    }
    // 0x5A5046 is blue 90, green 80, red 70, the third table entry, hence index 2 below.
    const IndexedPicture picture = IndexedPicture::capture(indexed, nullptr, true, 0x5A5046);
    ASSERT_EQ(picture.width(), 221);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 221; ++x)
            ASSERT_EQ(picture.row(y)[x], (x + y) % 3) << x << "," << y;
    }
    EXPECT_EQ(picture.palette()[1], qRgb(40, 50, 60));
    EXPECT_EQ(picture.palette()[3], qRgb(0, 0, 0));
    EXPECT_EQ(picture.palette()[255], qRgb(0, 0, 0));
    EXPECT_EQ(picture.transIndex(), 2);
}

TEST(IndexedPicture, ReadsTheSurfaceWhenGivenAndZeroWhereItEnds)
{
    const QImage pic = filled({4, 3}, QImage::Format_RGB32, qRgb(255, 0, 0));
    const QImage surface = filled({3, 2}, QImage::Format_RGB32, qRgb(0, 0, 255));
    // Only the size comes from the first picture. Its red would be index 4, which must appear
    // nowhere: the surface gives blue, 100, and the column and row beyond it give 0.
    const IndexedPicture picture = IndexedPicture::capture(pic, &surface, false, 0);
    ASSERT_EQ(picture.width(), 4);
    ASSERT_EQ(picture.height(), 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(picture.row(y)[x], x < 3 && y < 2 ? 100 : 0) << x << "," << y;
    }
}

TEST(IndexedPicture, OnlyClearPixelsBecomeTransparent)
{
    struct Case {
        const char *name;
        QImage::Format format;
        QRgb colour;
        bool useTrans;
        qint32 transColour;
        int index;
    };
    // With UseTrans and an alpha channel, alpha below 128 gives the transparent index whatever the
    // colour. An opaque pixel that would land on that index moves to another entry of the same
    // colour: black goes from 0 to 125. White has no second entry and stays at 124. Without an
    // alpha channel nothing is moved.
    const Case cases[] = {
        {"clear white", QImage::Format_ARGB32, qRgba(255, 255, 255, 0), true, 0, 0},
        {"alpha 127", QImage::Format_ARGB32, qRgba(255, 0, 0, 127), true, 0, 0},
        {"alpha 128 red", QImage::Format_ARGB32, qRgba(255, 0, 0, 128), true, 0, 4},
        {"opaque black takes the other black", QImage::Format_ARGB32, qRgba(0, 0, 0, 255), true, 0, 125},
        {"dark grey takes the other black", QImage::Format_ARGB32_Premultiplied, qRgba(20, 20, 20, 255), true, 0, 125},
        {"premultiplied clear", QImage::Format_ARGB32_Premultiplied, qRgba(0, 0, 0, 0), true, 0, 0},
        {"white has no other entry", QImage::Format_ARGB32, qRgba(255, 255, 255, 255), true, 0xFFFFFF, 124},
        {"clear, white transparent", QImage::Format_ARGB32, qRgba(0, 0, 0, 0), true, 0xFFFFFF, 124},
        {"without UseTrans by colour", QImage::Format_ARGB32, qRgba(255, 255, 255, 0), false, 0, 124},
        {"without UseTrans black is 0", QImage::Format_ARGB32, qRgba(0, 0, 0, 255), false, 0, 0},
        {"no alpha channel: black is 0", QImage::Format_RGB32, qRgb(0, 0, 0), true, 0, 0},
    };
    for (const Case &c : cases) {
        const IndexedPicture picture =
            IndexedPicture::capture(oneColour(c.format, c.colour), nullptr, c.useTrans, c.transColour);
        EXPECT_EQ(picture.row(0)[0], c.index) << c.name;
    }

    QImage indexed(4, 1, QImage::Format_Indexed8);
    // Entry 0 is the transparent index. Pixel 0 is opaque black and moves to the other black at 2,
    // pixel 1 is clear and becomes 0, and pixels 2 and 3 keep their indices.
    indexed.setColorTable({qRgb(0, 0, 0), qRgba(255, 0, 0, 0), qRgb(0, 0, 0), qRgb(9, 9, 9)});
    for (int x = 0; x < 4; ++x)
        indexed.setPixel(x, 0, x);
    const IndexedPicture picture = IndexedPicture::capture(indexed, nullptr, true, 0);
    EXPECT_EQ(std::vector<int>(picture.row(0), picture.row(0) + 4), (std::vector<int>{2, 0, 2, 3}));
}

// The picture shown as the file holds it: what the preview paints and the
// save captures again, index for index.
TEST(IndexedPicture, AsAnImageItShowsTheFilesColoursAndCapturesTheSame)
{
    const QRgb pixels[] = {qRgba(255, 255, 255, 0), qRgba(255, 0, 0, 127), qRgb(0, 0, 0),
                           qRgb(20, 20, 20),        qRgb(250, 60, 130),    qRgba(0, 0, 255, 128)};
    // The first two pixels are clear and the grey becomes cube black. (250, 60, 130) has levels 4,
    // 1, 2 and shows as (255, 64, 128). Alpha 128 counts as opaque, so the blue loses its half
    // transparency.
    const QRgb shown[] = {qRgba(0, 0, 0, 0), qRgba(0, 0, 0, 0),  qRgb(0, 0, 0),
                          qRgb(0, 0, 0),     qRgb(255, 64, 128), qRgb(0, 0, 255)};
    QImage pic(6, 1, QImage::Format_ARGB32);
    for (int x = 0; x < 6; ++x)
        pic.setPixel(x, 0, pixels[x]);
    const IndexedPicture picture = IndexedPicture::capture(pic, nullptr, true, 0);
    const QImage image = picture.toImage();
    // Opaque black must come back as 125 and not as 0, or saving a shown picture would turn its
    // black areas transparent.
    const IndexedPicture again = IndexedPicture::capture(image, nullptr, true, 0);
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(image.pixel(x, 0), shown[x]) << x;
        EXPECT_EQ(again.row(0)[x], picture.row(0)[x]) << x;
    }
    EXPECT_EQ(again.transIndex(), picture.transIndex());
}

}  // namespace
