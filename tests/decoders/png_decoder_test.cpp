/*
 * Feeds the PNG decoder files built in memory and checks the outcome, pixel format, pixels,
 * orientation and colour space it reports. Small helpers build chunk data, which goes into a
 * described picture that is turned into file bytes and decoded under a memory limit and an
 * optional cancel flag. Tables of cases cover the colour types, depths and transparency, both
 * plain and interlaced. The later tests alter or cut good files, to see that damage, unsupported
 * content and excessive size are told apart and that a cut or cancelled decode hands out no image.
 */
#include "decoders/png_decoder.h"
#include "support/pictures.h"
#include "support/png_files.h"

#include <QColorSpace>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

using Outcome = DecodedPicture::Outcome;
using T = QImageIOHandler::Transformation;

// 1 GiB, or 1073741824 bytes. The size cases below are worked out against this number.
constexpr qint64 Limit = qint64(1024) << 20;

// qRgb() sets alpha to 255, so these serve as wanted values in both RGB32 and ARGB32 pictures.
const QRgb Red = qRgb(255, 0, 0), Green = qRgb(0, 255, 0), Blue = qRgb(0, 0, 255), Black = qRgb(0, 0, 0);

// Each call uses a new decoder, so no state can pass from one case to the next.
DecodedPicture decode(const QByteArray &file, qint64 limit = Limit, const std::atomic_bool *cancelled = nullptr)
{
    return PngDecoder().decode(file, {limit, cancelled});
}

// Takes ints so that values above 127 and zero bytes can be listed plainly; each must lie in 0 to
// 255 to survive the cast.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += char(v);
    return out;
}

QByteArray deflated(const QByteArray &data)
{
    // compressBound() gives the worst case for the buffer. compress2() then overwrites size with
    // the length really used, and the result is cut to that.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
              uLong(data.size()), 9);
    return out.left(qsizetype(size));
}

// Index 0 is red, 1 green and 2 blue. Index 3 fits in 2 bits but has no entry.
const QByteArray ThreeColours = pngChunk("PLTE", bytes({255, 0, 0, 0, 255, 0, 0, 0, 255}));

TEST(PngDecoder, EveryColourTypeAndDepthGivesItsPixels)
{
    struct Case {
        const char *name;
        PngFile png;
        QImage::Format format;
        std::vector<QRgb> want;
    };
    // Low depths are stretched over the full range: a 2-bit sample counts 85 a step and a 4-bit
    // one 17, so 1 of 3 and 5 of 15 both give 85.
    const auto grey = [](int v) { return qRgb(v, v, v); };
    const Case cases[] = {
        {"grey, 1 bit",
         {4, 1, 1, 0, false, {0, 1, 1, 0}},
         QImage::Format_Grayscale8,
         {Black, grey(255), grey(255), Black}},
        {"grey, 2 bits",
         {4, 1, 2, 0, false, {0, 1, 2, 3}},
         QImage::Format_Grayscale8,
         {Black, grey(85), grey(170), grey(255)}},
        {"grey, 4 bits", {3, 1, 4, 0, false, {0, 5, 15}}, QImage::Format_Grayscale8, {Black, grey(85), grey(255)}},
        // Rounded, not cut to the high byte: 511 is 1.99 and 65280 is 254.0.
        {"grey, 16 bits",
         {3, 1, 16, 0, false, {511, 65280, 65535}},
         QImage::Format_Grayscale8,
         {grey(2), grey(254), grey(255)}},
        {"RGB", {2, 1, 8, 2, false, {255, 0, 0, 0, 255, 0}}, QImage::Format_RGB32, {Red, Green}},
        {"RGB, 16 bits", {1, 1, 16, 2, false, {511, 65280, 0}}, QImage::Format_RGB32, {qRgb(2, 254, 0)}},
        // An index past the palette is black, as in the GIF reader.
        {"palette, 2 bits",
         {4, 1, 2, 3, false, {0, 1, 2, 3}, ThreeColours},
         QImage::Format_RGB32,
         {Red, Green, Blue, Black}},
        {"palette, 8 bits", {2, 1, 8, 3, false, {2, 0}, ThreeColours}, QImage::Format_RGB32, {Blue, Red}},
        {"grey and alpha",
         {2, 1, 8, 4, false, {10, 20, 200, 255}},
         QImage::Format_ARGB32,
         {qRgba(10, 10, 10, 20), qRgba(200, 200, 200, 255)}},
        {"grey and alpha, 16 bits",
         {1, 1, 16, 4, false, {65280, 511}},
         QImage::Format_ARGB32,
         {qRgba(254, 254, 254, 2)}},
        {"RGBA",
         {2, 1, 8, 6, false, {255, 0, 0, 0, 1, 2, 3, 128}},
         QImage::Format_ARGB32,
         {qRgba(255, 0, 0, 0), qRgba(1, 2, 3, 128)}},
        {"RGBA, 16 bits", {1, 1, 16, 6, false, {65535, 511, 0, 65280}}, QImage::Format_ARGB32, {qRgba(255, 2, 0, 254)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The samples are the same both ways; only their order in the file differs, so one list of
        // wanted pixels serves for both.
        for (bool interlaced : {false, true}) {
            PngFile png = c.png;
            png.interlaced = interlaced;
            const DecodedPicture decoded = decode(png.bytes());
            ASSERT_EQ(decoded.outcome, Outcome::Decoded) << interlaced;
            EXPECT_EQ(decoded.image.format(), c.format);
            EXPECT_EQ(pixelsOf(decoded.image), c.want) << interlaced;
            // None of these files carries a profile, and the decoder must not make one up.
            EXPECT_FALSE(decoded.image.colorSpace().isValid());
        }
    }
}

// Adam7 spreads a picture over seven passes; 11 x 9 leaves every pass
// short at the edges.
TEST(PngDecoder, InterlacedPicturesMatchTheirPlainTwin)
{
    PngFile png{11, 9, 8, 2};
    // 37 is odd, so the values run through all 256 before they repeat, and a pixel put in the
    // wrong place shows.
    for (int i = 0; i < 11 * 9 * 3; ++i)
        png.samples.push_back((i * 37) % 256);
    const QImage plain = decode(png.bytes()).image;
    png.interlaced = true;
    const QImage interlaced = decode(png.bytes()).image;
    ASSERT_EQ(plain.size(), QSize(11, 9));
    // The last pixel is number 8 * 11 + 10 = 98, and its samples start at 294: 294 * 37 % 256 =
    // 126, then 163 and 200. This ties the plain picture to known values, as two equally wrong
    // decodes would still match each other.
    EXPECT_EQ(plain.pixel(10, 8), qRgb((98 * 3 * 37) % 256, (98 * 3 * 37 + 37) % 256, (98 * 3 * 37 + 74) % 256));
    EXPECT_EQ(pixelsOf(interlaced), pixelsOf(plain));
}

// A tRNS chunk in every colour type that has one, and where files put it.
TEST(PngDecoder, TransparencyKeysAndTables)
{
    struct Case {
        const char *name;
        PngFile png;
        QImage::Format format;
        std::vector<QRgb> want;
    };
    // An RGB key is three 16-bit numbers, high byte first, whatever the depth of the picture: here
    // 255, 0, 0.
    const QByteArray redKey = pngChunk("tRNS", bytes({0, 255, 0, 0, 0, 0}));
    // A key is matched against the stored sample, before scaling or rounding: key 1 at 2 bits
    // clears the pixel shown as 85. A valid key makes the picture ARGB32 even when no pixel has
    // that colour. For a palette the chunk holds one alpha byte an entry, and entries past its end
    // stay opaque.
    const Case cases[] = {
        {"grey key",
         {2, 1, 8, 0, false, {20, 21}, pngChunk("tRNS", bytes({0, 20}))},
         QImage::Format_ARGB32,
         {qRgba(20, 20, 20, 0), qRgb(21, 21, 21)}},
        {"grey key, 2 bits",
         {2, 1, 2, 0, false, {1, 2}, pngChunk("tRNS", bytes({0, 1}))},
         QImage::Format_ARGB32,
         {qRgba(85, 85, 85, 0), qRgb(170, 170, 170)}},
        // 256 and 257 both round to 1; only 256 is the key.
        {"grey key, 16 bits",
         {2, 1, 16, 0, false, {256, 257}, pngChunk("tRNS", bytes({1, 0}))},
         QImage::Format_ARGB32,
         {qRgba(1, 1, 1, 0), qRgb(1, 1, 1)}},
        {"RGB key, 16 bits",
         {2, 1, 16, 2, false, {256, 0, 65535, 257, 0, 65535}, pngChunk("tRNS", bytes({1, 0, 0, 0, 255, 255}))},
         QImage::Format_ARGB32,
         {qRgba(1, 0, 255, 0), qRgb(1, 0, 255)}},
        {"RGB key, a palette suggested before it",
         {2, 1, 8, 2, false, {255, 0, 0, 0, 255, 0}, ThreeColours + redKey},
         QImage::Format_ARGB32,
         {qRgba(255, 0, 0, 0), Green}},
        {"RGB key before the suggested palette",
         {2, 1, 8, 2, false, {255, 0, 0, 0, 255, 0}, redKey + ThreeColours},
         QImage::Format_ARGB32,
         {qRgba(255, 0, 0, 0), Green}},
        {"RGB key, none of the pixels",
         {2, 1, 8, 2, false, {0, 0, 255, 0, 255, 0}, redKey},
         QImage::Format_ARGB32,
         {Blue, Green}},
        {"palette alpha, shorter than the palette",
         {3, 1, 8, 3, false, {0, 1, 2}, ThreeColours + pngChunk("tRNS", bytes({0, 128}))},
         QImage::Format_ARGB32,
         {qRgba(255, 0, 0, 0), qRgba(0, 255, 0, 128), Blue}},
        // Not allowed: left out, the pixels as stored.
        {"palette alpha before the palette",
         {2, 1, 8, 3, false, {0, 1}, pngChunk("tRNS", bytes({0, 0})) + ThreeColours},
         QImage::Format_RGB32,
         {Red, Green}},
        {"a key with an alpha channel",
         {1, 1, 8, 6, false, {255, 0, 0, 7}, redKey},
         QImage::Format_ARGB32,
         {qRgba(255, 0, 0, 7)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (bool interlaced : {false, true}) {
            PngFile png = c.png;
            png.interlaced = interlaced;
            const DecodedPicture decoded = decode(png.bytes());
            ASSERT_EQ(decoded.outcome, Outcome::Decoded);
            EXPECT_EQ(decoded.image.format(), c.format);
            EXPECT_EQ(pixelsOf(decoded.image), c.want) << interlaced;
        }
    }
}

TEST(PngDecoder, ExifOrientationIsHandedOn)
{
    // The EXIF value is the index. Values 1 to 8 are the defined ones; 0 is not, and is treated as
    // upright.
    const QImageIOHandler::Transformations want[] = {
        T::TransformationNone,      T::TransformationNone,
        T::TransformationMirror,    T::TransformationRotate180,
        T::TransformationFlip,      T::TransformationFlipAndRotate90,
        T::TransformationRotate90,  T::TransformationMirrorAndRotate90,
        T::TransformationRotate270,
    };
    for (int orientation = 0; orientation <= 8; ++orientation) {
        // Two pixels by one, so that a quarter turn made by the decoder itself would show as a
        // size of 1 x 2.
        const DecodedPicture decoded = decode(
            PngFile{2, 1, 8, 2, false, {1, 2, 3, 4, 5, 6}, pngChunk("eXIf", exifOrientationData(orientation))}.bytes());
        ASSERT_EQ(decoded.outcome, Outcome::Decoded);
        EXPECT_EQ(decoded.upright, want[orientation]) << orientation;
        EXPECT_EQ(decoded.image.size(), QSize(2, 1));  // stored, for the loader to turn
    }
}

TEST(PngDecoder, AnEmbeddedProfileBecomesTheColourSpace)
{
    const QByteArray icc = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    // The chunk holds a name, its closing zero, a zero for the compression method, and the
    // deflated profile. The length 4 is given because the literal would otherwise end at its first
    // zero.
    const QByteArray iccp = pngChunk("iCCP", QByteArray("P3\0\0", 4) + deflated(icc));
    const DecodedPicture decoded = decode(PngFile{1, 1, 8, 2, false, {1, 2, 3}, iccp}.bytes());
    ASSERT_EQ(decoded.outcome, Outcome::Decoded);
    EXPECT_EQ(decoded.image.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
}

// Chunks no picture here needs are passed over whatever they hold: text
// that would inflate to far more than the limit, an animation's frames.
TEST(PngDecoder, ChunksNotNeededAreSkipped)
{
    // Seven letters, the closing zero and the method byte make 9. The text inflates to 64 MiB,
    // four times the limit of 1 << 24 bytes passed below, though it takes little room in the file.
    const QByteArray text = pngChunk("zTXt", QByteArray("Comment\0\0", 9) + deflated(QByteArray(64 << 20, 'a')));
    const QByteArray frameControl = pngChunk("fcTL", QByteArray(26, '\0'));
    // Two frames, and 0 for the number of plays.
    const QByteArray animation = pngChunk("acTL", bytes({0, 0, 0, 2, 0, 0, 0, 0})) + frameControl;
    // A frame's data starts with a 4-byte sequence number. The deflated row after it is filter
    // byte 0 and one blue pixel.
    const QByteArray secondFrame =
        frameControl + pngChunk("fdAT", QByteArray(4, '\0') + deflated(bytes({0, 0, 0, 255})));
    const PngFile files[] = {
        {1, 1, 8, 2, false, {0, 0, 255}, text + text, text},
        {1, 1, 8, 2, false, {0, 0, 255}, animation, secondFrame},
    };
    for (const PngFile &png : files) {
        const DecodedPicture decoded = decode(png.bytes(), 1 << 24);
        ASSERT_EQ(decoded.outcome, Outcome::Decoded);
        EXPECT_EQ(pixelsOf(decoded.image), std::vector<QRgb>{Blue});
    }
}

QByteArray withSize(QByteArray png, quint32 width, quint32 height)
{
    // The signature takes 8 bytes and the chunk's length and type 4 each, so the width lies at 16
    // and the height at 20.
    qToBigEndian(width, png.data() + 16);
    qToBigEndian(height, png.data() + 20);
    // The whole 25-byte chunk is built anew, because its old CRC would no longer match and the
    // file would count as damaged for that alone. The image data stays that of the original size.
    return png.replace(8, 25, pngChunk("IHDR", png.mid(16, 13)));
}

TEST(PngDecoder, DamagedUnsupportedAndTooLargeAreToldApart)
{
    // 2 x 2 pixels of 3 channels need 12 samples, each 9 here.
    const QByteArray good = PngFile{2, 2, 8, 2, false, std::vector<int>(12, 9)}.bytes();
    QByteArray badCrc = good;
    // IEND takes the last 12 bytes and the IDAT's CRC the 4 before them, so this byte is still
    // chunk data. Inverting it is sure to change it.
    badCrc[good.size() - 20] = char(~badCrc[good.size() - 20]);  // in the IDAT
    struct Case {
        const char *name;
        QByteArray file;
        qint64 limit;
        Outcome want;
    };
    // At 4 bytes a pixel, 16383 x 16383 is 1073610756 bytes, only 131068 under Limit, which
    // libpng's own memory uses up. 15000 x 15000 is 900000000 and fits, so there the missing rows
    // decide the outcome. 2000 x 2000 is 16000000, over the 8388608 given for it.
    const Case cases[] = {
        {"a side over 65535", withSize(good, 65536, 1), Limit, Outcome::TooLarge},
        {"16383 x 16383 with libpng's own memory", withSize(good, 16383, 16383), Limit, Outcome::TooLarge},
        {"over a smaller limit", withSize(good, 2000, 2000), 8 << 20, Outcome::TooLarge},
        // Within the limit, and cut: the memory is never touched.
        {"15000 x 15000 without its rows", withSize(good, 15000, 15000), Limit, Outcome::Corrupt},
        {"no width", withSize(good, 0, 2), Limit, Outcome::Corrupt},
        {"a CRC wrong", badCrc, Limit, Outcome::Corrupt},
        {"not IHDR first", good.left(8) + pngChunk("IDAT", "") + good.mid(8), Limit, Outcome::Corrupt},
        {"a critical chunk of a later kind",
         PngFile{2, 2, 8, 2, false, std::vector<int>(12, 9), pngChunk("XYZW", "")}.bytes(), Limit,
         Outcome::Unsupported},
        {"bytes after IEND", good + "trailing", Limit, Outcome::Decoded},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decode(c.file, c.limit).outcome, c.want) << c.name;
}

TEST(PngDecoder, AFileCutAnywhereIsDamaged)
{
    PngFile png{5, 4, 8, 6, true};
    // The 80 samples end at 79 * 3 = 237, within a byte.
    for (int i = 0; i < 5 * 4 * 4; ++i)
        png.samples.push_back(i * 3);
    const QByteArray whole = png.bytes();
    // The uncut file must decode, or the loop below would prove nothing about cutting.
    ASSERT_EQ(decode(whole).outcome, Outcome::Decoded);
    // Runs from the empty file to one lacking just its last byte, so even a cut within IEND, after
    // all the pixels, has to be reported.
    for (qsizetype size = 0; size < whole.size(); ++size) {
        const DecodedPicture decoded = decode(whole.left(size));
        EXPECT_EQ(decoded.outcome, Outcome::Corrupt) << size;
        EXPECT_TRUE(decoded.image.isNull());
    }
}

TEST(PngDecoder, ACancelledDecodeGivesNoPicture)
{
    const std::atomic_bool cancelled = true;
    // The flag is set before the decode starts, so this small picture cannot be finished first.
    const DecodedPicture decoded = decode(PngFile{2, 1, 8, 0, false, {1, 2}}.bytes(), Limit, &cancelled);
    // Which other outcome a cancelled decode reports is left open; callers may rely only on its
    // not being Decoded.
    EXPECT_NE(decoded.outcome, Outcome::Decoded);
    EXPECT_TRUE(decoded.image.isNull());
}

TEST(PngDecoder, RecognisesItsSignature)
{
    EXPECT_TRUE(PngDecoder().recognises("\x89PNG\r\n\x1A\n"));
    // Seven of the eight signature bytes: a matching start is not enough.
    EXPECT_FALSE(PngDecoder().recognises("\x89PNG\r\n\x1A"));
    EXPECT_FALSE(PngDecoder().recognises("GIF89a"));
}

}  // namespace
