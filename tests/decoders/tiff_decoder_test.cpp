/*
 * Writes small TIFF files in memory and checks what TiffDecoder makes of them. A test describes a
 * file with a TiffLayout and a sample function of x, y and sample number; tiffFile turns the two
 * into bytes, and decoded() runs the decoder with a byte limit and an optional cancel flag. The
 * same sample function then predicts each wanted pixel, and firstDifference compares it with the
 * bytes in the image. Later tests patch or cut the finished bytes through entryValueAt and
 * cutInItsStrip, to tell damaged files from unsupported ones and from those over the limit.
 */
#include "decoders/exif_orientation.h"
#include "decoders/tiff_decoder.h"
#include "support/tiff_files.h"

#include <QColorSpace>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using Outcome = DecodedPicture::Outcome;

// 2^30 bytes, far above what the small pictures need, so a test that leaves it as it is gets no
// refusal for memory.
constexpr qint64 Limit = qint64(1024) << 20;

DecodedPicture decoded(const QByteArray &file, qint64 byteLimit = Limit, const std::atomic_bool *cancelled = nullptr)
{
    return TiffDecoder().decode(file, DecodeRequest{byteLimit, cancelled});
}

// A pixel as stored: premultiplied where the format is.
QRgb storedPixel(const QImage &image, int x, int y)
{
    // A grey image has one byte a pixel, so it is widened to an opaque QRgb and can go through the
    // same comparison as the 32-bit formats.
    if (image.format() == QImage::Format_Grayscale8) {
        const int grey = image.constScanLine(y)[x];
        return qRgb(grey, grey, grey);
    }
    // Read straight from the scan line because QImage::pixel() would undo the premultiplication
    // and hide rounding mistakes in it.
    return reinterpret_cast<const QRgb *>(image.constScanLine(y))[x];
}

// The first pixel of the picture that differs from want by more than
// tolerance in a channel, as text; empty when there is none.
std::string firstDifference(const QImage &image, const std::function<QRgb(int, int)> &want, int tolerance = 0)
{
    // An image without rows runs no loop and counts as equal, so a null image would pass. Callers
    // therefore assert the outcome before they compare pixels.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb got = storedPixel(image, x, y), expected = want(x, y);
            // The top byte is compared too. In Format_RGB32 it has to be 0xFF, as qRgb() makes it,
            // so a decoder that left it at zero would show up here.
            for (int shift : {0, 8, 16, 24}) {
                if (std::abs(int(got >> shift & 0xFF) - int(expected >> shift & 0xFF)) > tolerance)
                    return QStringLiteral("(%1, %2): %3, not %4")
                        .arg(x)
                        .arg(y)
                        .arg(got, 8, 16, QLatin1Char('0'))
                        .arg(expected, 8, 16, QLatin1Char('0'))
                        .toStdString();
            }
        }
    }
    return {};
}

// v of an n-bit sample as 8 bits, rounded.
int toByte(uint32_t v, int bits) { return int(std::lround(v * 255.0 / double((1u << bits) - 1))); }

// Colours that differ in every pixel and sample, within a byte.
uint32_t pattern(int x, int y, int s) { return uint32_t(x * 7 + y * 13 + s * 50) & 255; }

// The same at 16 bits, half a step either side of an exact 8-bit value, so
// that rounding down instead shows.
uint32_t pattern16(int x, int y, int s)
{
    // With v = 100, an odd x + y gives 25829, which is 100.502 steps of 257 and rounds to 101; an
    // even one gives 25572, or 99.502 steps, and rounds to 100. Cutting off the fraction would
    // give 100 and 99.
    const uint32_t v = pattern(x, y, s);
    // The ends are clamped: v = 255 would pass 65535, and v = 0 would go to -128, which is why
    // that side is computed as int and not in unsigned arithmetic, where it would wrap.
    return (x + y) % 2 ? std::min(v * 257 + 129, 65535u) : std::max(int(v) * 257 - 128, 0);
}

// A picture of 37 x 21: not a whole number of tiles or strips.
TiffLayout rgb(uint16_t bits = 8)
{
    TiffLayout layout;
    // With tiles of 16 x 16 this makes three columns and two rows, the last ones only 5 pixels
    // wide and high; strips of 4 or 5 rows both leave a last strip of a single row.
    layout.size = {37, 21};
    layout.bits = bits;
    return layout;
}

TEST(TiffDecoder, EveryLayoutOfOnePictureGivesItsPixels)
{
    // change alters only how the picture is stored, never its size, depth or samples, so a single
    // expectation serves the whole table.
    struct Case {
        const char *name;
        std::function<void(TiffLayout &)> change;
    };
    const Case cases[] = {
        {"one strip", [](TiffLayout &) {}},
        {"strips of 4 rows, LZW", [](TiffLayout &l) { l.rowsPerStrip = 4, l.compression = COMPRESSION_LZW; }},
        {"Deflate", [](TiffLayout &l) { l.compression = COMPRESSION_ADOBE_DEFLATE; }},
        {"PackBits", [](TiffLayout &l) { l.compression = COMPRESSION_PACKBITS; }},
        {"ZSTD", [](TiffLayout &l) { l.compression = COMPRESSION_ZSTD; }},
        {"LZMA", [](TiffLayout &l) { l.compression = COMPRESSION_LZMA; }},
        {"WebP, lossless", [](TiffLayout &l) { l.compression = COMPRESSION_WEBP; }},  // 8 bits only
        {"big-endian", [](TiffLayout &l) { l.bigEndian = true; }},
        {"tiles of 16",
         [](TiffLayout &l) {
             l.tile = {16, 16};
         }},
        {"tiles, LZW",
         [](TiffLayout &l) {
             // The tile is taller than the 21 rows of the picture, so each tile carries 11 rows of
             // padding that must not reach the image.
             l.tile = {16, 32}, l.compression = COMPRESSION_LZW;
         }},
        {"planes", [](TiffLayout &l) { l.planar = PLANARCONFIG_SEPARATE; }},
        {"planes, strips of 5 rows, Deflate",
         [](TiffLayout &l) {
             l.planar = PLANARCONFIG_SEPARATE, l.rowsPerStrip = 5, l.compression = COMPRESSION_ADOBE_DEFLATE;
         }},
        {"planes in tiles",
         [](TiffLayout &l) {
             // Each tile holds 16 x 16 values of one channel, so the decoder has to put a pixel
             // together from tiles that lie apart in the file.
             l.planar = PLANARCONFIG_SEPARATE, l.tile = {16, 16};
         }},
    };
    for (const Case &c : cases) {
        for (uint16_t bits : {8, 16}) {
            for (bool alpha : {false, true}) {
                // The WebP case is found by the start of its name, so renaming it would bring the
                // 16-bit runs back.
                if (bits == 16 && std::string(c.name).starts_with("WebP"))
                    continue;
                TiffLayout layout = rgb(bits);
                if (alpha)
                    layout.samples = 4, layout.extras = {EXTRASAMPLE_UNASSALPHA};
                c.change(layout);
                // One function both fills the file and gives the wanted pixel, so the two cannot
                // drift apart.
                const TiffSampleAt at = bits == 8 ? pattern : pattern16;
                const DecodedPicture result = decoded(tiffFile(layout, at));
                const std::string what = std::string(c.name) + (bits == 8 ? ", 8" : ", 16") + (alpha ? ", RGBA" : "");
                ASSERT_EQ(result.outcome, Outcome::Decoded) << what;
                EXPECT_EQ(result.image.size(), layout.size) << what;
                EXPECT_EQ(result.image.format(), alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32)
                    << what;
                const auto want = [&](int x, int y) {
                    const QRgb colour = qRgba(toByte(at(x, y, 0), bits), toByte(at(x, y, 1), bits),
                                              toByte(at(x, y, 2), bits), alpha ? toByte(at(x, y, 3), bits) : 255);
                    // For an opaque picture alpha is 255 here and qPremultiply leaves the colour
                    // as it is, so both formats share this line.
                    return qPremultiply(colour);
                };
                EXPECT_EQ(firstDifference(result.image, want), "") << what;
            }
        }
    }
}

}  // namespace

namespace {

// 2^bits entries a channel, each channel's entries spread over 0..65535
// (or, written as some programs do, over 0..255).
std::vector<uint16_t> colourMap(int bits, bool eightBit)
{
    const int count = 1 << bits;
    std::vector<uint16_t> map;
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < count; ++i) {
            // 97 is odd, so the 256 entries of an 8-bit map are all different within a channel.
            // Multiplying by 257 spreads a byte over 16 bits exactly: 255 becomes 65535, and
            // dividing by 257 gives the byte back.
            const int byte = (i * 97 + channel * 80) & 255;
            // The order is all reds, then all greens, then all blues, which is how the palette
            // test looks them up.
            map.push_back(uint16_t(eightBit ? byte : byte * 257));
        }
    return map;
}

TEST(TiffDecoder, ColourKindsAtEachDepth)
{
    // One way of storing colour. A case runs at each of its depths, both with samples interleaved
    // and with a plane for each sample, and want turns the raw samples of one pixel into the
    // expected result.
    struct Case {
        const char *name;
        uint16_t photometric;
        uint16_t samples;
        std::vector<uint16_t> bitDepths;
        std::vector<uint16_t> extras;
        // The pixel wanted for samples at bits, premultiplied.
        std::function<QRgb(const std::vector<uint32_t> &, int bits)> want;
        QImage::Format format;
    };
    const auto grey = [](const std::vector<uint32_t> &v, int bits) {
        const int g = toByte(v[0], bits);
        return qRgb(g, g, g);
    };
    // Inks take light away, and black, the fourth sample, darkens the other three. Cyan 100 with
    // black 50 gives (255 - 100) * (255 - 50) / 255 = 124.6, so red is 125.
    const auto inks = [](const std::vector<uint32_t> &v, int bits) {
        const auto channel = [&](int ink) {
            return int(std::lround((255 - toByte(v[size_t(ink)], bits)) * (255 - toByte(v[3], bits)) / 255.0));
        };
        return qRgb(channel(0), channel(1), channel(2));
    };
    const Case cases[] = {
        {"grey", PHOTOMETRIC_MINISBLACK, 1, {1, 2, 4, 8, 16}, {}, grey, QImage::Format_Grayscale8},
        {"grey stored white at zero",
         PHOTOMETRIC_MINISWHITE,
         1,
         {1, 4, 8, 16},
         {},
         [](const std::vector<uint32_t> &v, int bits) {
             // Inverted after scaling to a byte, so a stored 0 is white at each depth: one bit of
             // 0 gives 255 and one bit of 1 gives 0.
             const int g = 255 - toByte(v[0], bits);
             return qRgb(g, g, g);
         },
         QImage::Format_Grayscale8},
        {"grey and alpha",
         PHOTOMETRIC_MINISBLACK,
         2,
         {8, 16},
         {EXTRASAMPLE_UNASSALPHA},
         [](const std::vector<uint32_t> &v, int bits) {
             const int g = toByte(v[0], bits);
             return qPremultiply(qRgba(g, g, g, toByte(v[1], bits)));
         },
         QImage::Format_ARGB32_Premultiplied},
        {"RGB, alpha premultiplied already",
         PHOTOMETRIC_RGB,
         4,
         {8, 16},
         {EXTRASAMPLE_ASSOCALPHA},
         [](const std::vector<uint32_t> &v, int bits) {
             const int a = toByte(v[3], bits);
             // A premultiplied colour may not exceed its alpha, but the pattern breaks that rule.
             // At 8 bits pixel (12, 2) stores 110, 160, 210 and alpha 4, so the three colours are
             // held down to 4.
             const auto c = [&](int s) { return std::min(toByte(v[size_t(s)], bits), a); };
             return qRgba(c(0), c(1), c(2), a);
         },
         QImage::Format_ARGB32_Premultiplied},
        {"RGB and a sample that is not alpha",
         PHOTOMETRIC_RGB,
         4,
         {8},
         {EXTRASAMPLE_UNSPECIFIED},
         [](const std::vector<uint32_t> &v, int bits) {
             // The fourth sample is left out: it is neither transparency nor mixed into the
             // colour, and the image has to come out opaque.
             return qRgb(toByte(v[0], bits), toByte(v[1], bits), toByte(v[2], bits));
         },
         QImage::Format_RGB32},
        {"CMYK", PHOTOMETRIC_SEPARATED, 4, {8, 16}, {}, inks, QImage::Format_RGB32},
    };
    for (const Case &c : cases) {
        for (uint16_t bits : c.bitDepths) {
            for (uint16_t planar : {PLANARCONFIG_CONTIG, PLANARCONFIG_SEPARATE}) {
                // A row of 37 pixels does not fill its last byte below 8 bits: at 1 bit it takes 5
                // bytes with 3 bits over, so the next row has to start at a byte and not at the
                // next bit.
                TiffLayout layout = rgb(bits);
                layout.photometric = c.photometric, layout.samples = c.samples, layout.extras = c.extras;
                layout.planar = planar;
                const uint32_t max = (1u << bits) - 1;
                // Every value of a small depth somewhere; the patterns above at 8 and 16.
                const TiffSampleAt at = [&](int x, int y, int s) {
                    return bits == 16 ? pattern16(x, y, s) : bits == 8 ? pattern(x, y, s) : (x + 3 * y + s) & max;
                };
                const DecodedPicture result = decoded(tiffFile(layout, at));
                const std::string what = std::string(c.name) + " at " + std::to_string(bits) +
                                         (planar == PLANARCONFIG_SEPARATE ? ", planes" : "");
                ASSERT_EQ(result.outcome, Outcome::Decoded) << what;
                EXPECT_EQ(result.image.format(), c.format) << what;
                const auto want = [&](int x, int y) {
                    std::vector<uint32_t> samples;
                    for (int s = 0; s < c.samples; ++s)
                        samples.push_back(at(x, y, s));
                    return c.want(samples, bits);
                };
                // CMYK is rounded twice on the way (to 8 bits, then mixed).
                EXPECT_EQ(firstDifference(result.image, want, c.photometric == PHOTOMETRIC_SEPARATED), "") << what;
            }
        }
    }
}

TEST(TiffDecoder, PaletteAtEachDepthWithEitherKindOfMap)
{
    for (uint16_t bits : {1, 2, 4, 8}) {
        // The map's values are the only thing that differs between the two kinds, as the layout
        // has no mark for it; in an 8-bit map no entry is above 255.
        for (bool eightBit : {false, true}) {
            TiffLayout layout = rgb(bits);
            layout.photometric = PHOTOMETRIC_PALETTE, layout.samples = 1;
            layout.colourMap = colourMap(bits, eightBit);
            const uint32_t max = (1u << bits) - 1;
            const TiffSampleAt at = [max](int x, int y, int) { return uint32_t(x + 5 * y) & max; };
            const DecodedPicture result = decoded(tiffFile(layout, at));
            const std::string what = std::to_string(bits) + (eightBit ? " bits, 8-bit map" : " bits");
            ASSERT_EQ(result.outcome, Outcome::Decoded) << what;
            EXPECT_EQ(result.image.format(), QImage::Format_RGB32) << what;
            // The channels lie n entries apart. At 2 bits n is 4, so index 3 takes its red from
            // entry 3, green from 7 and blue from 11.
            const size_t n = size_t(1) << bits;
            const auto want = [&](int x, int y) {
                const size_t i = at(x, y, 0);
                const auto byte = [&](size_t entry) {
                    return eightBit ? layout.colourMap[entry] : layout.colourMap[entry] / 257;
                };
                return qRgb(byte(i), byte(n + i), byte(2 * n + i));
            };
            EXPECT_EQ(firstDifference(result.image, want), "") << what;
        }
    }
}

}  // namespace

namespace {

TEST(TiffDecoder, OrientationIsLeftToTheLoader)
{
    for (uint16_t orientation = 1; orientation <= 8; ++orientation) {
        TiffLayout layout = rgb();
        layout.orientation = orientation;
        const DecodedPicture result = decoded(tiffFile(layout, pattern));
        ASSERT_EQ(result.outcome, Outcome::Decoded) << orientation;
        EXPECT_EQ(result.upright, ExifOrientation::fromValue(orientation)) << orientation;
        // As stored: the loader turns it.
        EXPECT_EQ(result.image.size(), layout.size) << orientation;
        // The second pixel of the first row is 7 in red as stored. Mirrored left to right, that
        // place would hold 245, so a decoder that turned the picture itself would be caught even
        // where the size stays the same.
        EXPECT_EQ(qRed(storedPixel(result.image, 1, 0)), int(pattern(1, 0, 0))) << orientation;
    }
}

TEST(TiffDecoder, ProfileBecomesTheColourSpaceExceptForInks)
{
    const QColorSpace adobe(QColorSpace::AdobeRgb);
    TiffLayout layout = rgb();
    layout.icc = adobe.iccProfile();
    EXPECT_EQ(decoded(tiffFile(layout, pattern)).image.colorSpace(), adobe);
    // The profile stays in the layout. The picture comes out as RGB already mixed from the inks,
    // so a profile carried over from the ink file must not be attached to it.
    layout.photometric = PHOTOMETRIC_SEPARATED, layout.samples = 4;
    EXPECT_FALSE(decoded(tiffFile(layout, pattern)).image.colorSpace().isValid());
}

TEST(TiffDecoder, OnlyTheFirstPage)
{
    TiffLayout second = rgb();
    second.size = {5, 5};
    // The second page has another size and is all white, so decoding it, or letting it write over
    // the first, changes either the size or the pixels.
    const QByteArray file = tiffFile({{rgb(), pattern}, {second, [](int, int, int) { return 255u; }}});
    const DecodedPicture result = decoded(file);
    ASSERT_EQ(result.outcome, Outcome::Decoded);
    EXPECT_EQ(result.image.size(), rgb().size);
    EXPECT_EQ(firstDifference(result.image,
                              [](int x, int y) {
                                  return qRgb(int(pattern(x, y, 0)), int(pattern(x, y, 1)), int(pattern(x, y, 2)));
                              }),
              "");
}

// Kinds libtiff converts itself: L*a*b* (white and black halves) and JPEG's
// YCbCr, subsampled.
TEST(TiffDecoder, ColourKindsLibtiffConverts)
{
    // Only the lightness sample is set, and the two colour samples stay at zero, so the halves are
    // neutral: 18 white columns, then 19 black ones. The tolerance of 3 leaves room for rounding
    // in the conversion.
    TiffLayout lab = rgb();
    lab.photometric = PHOTOMETRIC_CIELAB;
    lab.sampleFormat = SAMPLEFORMAT_INT;
    const DecodedPicture halves =
        decoded(tiffFile(lab, [](int x, int, int s) { return s == 0 && x < 18 ? 255u : 0u; }));
    ASSERT_EQ(halves.outcome, Outcome::Decoded);
    EXPECT_EQ(firstDifference(
                  halves.image, [](int x, int) { return x < 18 ? qRgb(255, 255, 255) : qRgb(0, 0, 0); }, 3),
              "");

    TiffLayout jpeg = rgb();
    jpeg.size = {40, 24};
    // With chroma halved both ways, JPEG works in blocks of 16 rows, so the strip is 16 rows high;
    // the second strip has only the 8 rows left.
    jpeg.photometric = PHOTOMETRIC_YCBCR, jpeg.compression = COMPRESSION_JPEG, jpeg.rowsPerStrip = 16;
    // Slow ramps rather than pattern(), whose jumps from pixel to pixel would be blurred by the
    // shared chroma and lost in the compression. Red climbs from 40 to 196 and green falls from
    // 200 to 85.
    const auto smooth = [](int x, int y, int s) { return uint32_t(s == 0 ? 40 + x * 4 : s == 1 ? 200 - y * 5 : 120); };
    const DecodedPicture photo = decoded(tiffFile(jpeg, smooth));
    ASSERT_EQ(photo.outcome, Outcome::Decoded);
    EXPECT_EQ(photo.image.format(), QImage::Format_RGB32);
    EXPECT_EQ(firstDifference(
                  photo.image,
                  [&](int x, int y) { return qRgb(int(smooth(x, y, 0)), int(smooth(x, y, 1)), int(smooth(x, y, 2))); },
                  12),
              "");
}

// 1000 x 1000 RGBA in one Deflate strip of 4 MB.
TiffLayout oneLongStrip()
{
    TiffLayout layout;
    layout.size = {1000, 1000}, layout.samples = 4, layout.extras = {EXTRASAMPLE_UNASSALPHA};
    layout.compression = COMPRESSION_ADOBE_DEFLATE;
    return layout;
}
// The finished image alone: 1000 x 1000 pixels of four bytes. The limits in the next test are this
// plus what decoding may hold besides.
constexpr qint64 LongStripPicture = 4'000'000;

uint32_t crossings(int x, int y, int s) { return uint32_t((x ^ y) + 60 * s) & 255; }

// Each limit is the finished picture plus an allowance. 300,000 bytes is less than one decoded
// strip in the three "by rows" layouts, so they succeed only if a strip is never held whole;
// 800,000 has room for a strip of 400,000. Strips converted by libtiff and whole tiles cannot be
// split that way, so they come in pairs of limits, one refused and one accepted.
TEST(TiffDecoder, WhatIsHeldAtOnceCountsWithinTheLimit)
{
    const TiffLayout oneStrip = oneLongStrip();
    const qint64 picture = LongStripPicture;
    TiffLayout planes = oneStrip;  // a strip of 1 MB a plane, each read through a handle of its own
    planes.planar = PLANARCONFIG_SEPARATE, planes.compression = COMPRESSION_LZW;
    TiffLayout strips = oneStrip;  // a strip of 400 KB at a time
    strips.rowsPerStrip = 100;
    TiffLayout labStrip = oneStrip;  // converted by libtiff, a strip at a time
    labStrip.photometric = PHOTOMETRIC_CIELAB, labStrip.samples = 3, labStrip.extras = {};
    TiffLayout oneTile = oneStrip;  // the tile and the row of tiles held: 8 MB
    // The tile takes 1008 * 1008 * 4 = 4,064,256 bytes, and a row of tiles is as large again,
    // 8,128,512 together. An allowance of 6,000,000 is too small for that, and 9,000,000 is
    // enough.
    oneTile.tile = {1008, 1008};
    struct Case {
        const char *name;
        TiffLayout layout;
        qint64 limit;
        Outcome outcome;
    };
    const Case cases[] = {
        {"one strip, by rows", oneStrip, picture + 300'000, Outcome::Decoded},
        {"one strip, past the limit", oneStrip, picture - 1, Outcome::TooLarge},
        {"a strip a plane, by rows", planes, picture + 300'000, Outcome::Decoded},
        {"strips of 100 rows, by rows", strips, picture + 300'000, Outcome::Decoded},
        {"strips of 100 rows, a strip at a time", strips, picture + 800'000, Outcome::Decoded},
        {"a strip libtiff converts", labStrip, picture + 2'000'000, Outcome::TooLarge},
        {"a strip libtiff converts, within", labStrip, picture + 4'000'000, Outcome::Decoded},
        {"one tile", oneTile, picture + 6'000'000, Outcome::TooLarge},
        {"one tile, within", oneTile, picture + 9'000'000, Outcome::Decoded},
    };
    for (const Case &c : cases) {
        const DecodedPicture result = decoded(tiffFile(c.layout, crossings), c.limit);
        ASSERT_EQ(result.outcome, c.outcome) << c.name;
        // A refused file must leave no image, and for L*a*b* it is enough that there is one. Only
        // the RGB cases go on to the comparison of pixels.
        if (c.outcome != Outcome::Decoded || c.layout.photometric != PHOTOMETRIC_RGB) {
            EXPECT_EQ(result.image.isNull(), c.outcome != Outcome::Decoded) << c.name;
            continue;
        }
        const auto want = [](int x, int y) {
            return qPremultiply(qRgba(int(crossings(x, y, 0)), int(crossings(x, y, 1)), int(crossings(x, y, 2)),
                                      int(crossings(x, y, 3))));
        };
        EXPECT_EQ(firstDifference(result.image, want), "") << c.name;
    }
    TiffLayout wide = rgb();
    // At four bytes a pixel this is only 280,000 bytes, far below Limit, so it is the length of
    // the side that gets it refused, not the memory.
    wide.size = {70000, 1};
    EXPECT_EQ(decoded(tiffFile(wide, pattern)).outcome, Outcome::TooLarge);
}

// Where the value of a directory entry of a little-endian file with one
// strip sits: in the entry itself.
qsizetype entryValueAt(const QByteArray &file, uint16_t tag)
{
    const auto *bytes = reinterpret_cast<const uchar *>(file.constData());
    // The header keeps the directory's position at byte 4. The directory starts with a 2-byte
    // count, followed by entries of 12 bytes: tag, type, number of values, then the value at byte
    // 8 of the entry.
    const quint32 ifd = qFromLittleEndian<quint32>(bytes + 4);
    const int count = qFromLittleEndian<quint16>(bytes + ifd);
    for (int i = 0; i < count; ++i) {
        const qsizetype entry = ifd + 2 + 12 * i;
        if (qFromLittleEndian<quint16>(bytes + entry) == tag)
            return entry + 8;
    }
    // No entry has the tag.
    return -1;
}

// The file with its strip moved to its end, as writers that put the
// directory first leave it, then cut to keep only kept bytes of the strip.
QByteArray cutInItsStrip(const QByteArray &whole, quint32 kept)
{
    const qsizetype offsetAt = entryValueAt(whole, TIFFTAG_STRIPOFFSETS);
    const quint32 offset = qFromLittleEndian<quint32>(whole.constData() + offsetAt);
    // The old strip stays where it was, but nothing points to it any more. The byte count entry is
    // not changed, so the directory still promises the full strip while the file ends after kept
    // bytes.
    QByteArray cut = whole + whole.sliced(offset, kept);
    // Appending moves nothing that was there before, so offsetAt still finds the entry, and the
    // new strip starts exactly where the old file ended.
    qToLittleEndian<quint32>(quint32(whole.size()), cut.data() + offsetAt);
    return cut;
}

TEST(TiffDecoder, DataThatEndsEarlyIsDamaged)
{
    for (uint16_t compression :
         {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE, COMPRESSION_PACKBITS, COMPRESSION_ZSTD}) {
        TiffLayout layout = rgb();
        layout.compression = compression;
        const QByteArray whole = tiffFile(layout, pattern);
        const quint32 count =
            qFromLittleEndian<quint32>(whole.constData() + entryValueAt(whole, TIFFTAG_STRIPBYTECOUNTS));
        // Nothing is cut yet: this shows that moving the strip does no harm, so the failures below
        // come from the missing bytes alone.
        ASSERT_EQ(decoded(cutInItsStrip(whole, count)).outcome, Outcome::Decoded) << compression;
        // From no data at all to nearly all of it. A Deflate strip ends in a checksum of four
        // bytes, so dropping eight cuts into the compressed data as well.
        for (quint32 kept : {quint32(0), quint32(1), count / 2, count - 8}) {
            const DecodedPicture result = decoded(cutInItsStrip(whole, kept));
            EXPECT_EQ(result.outcome, Outcome::Corrupt) << compression << " kept " << kept << " of " << count;
            EXPECT_TRUE(result.image.isNull());
        }
    }
    // A strip read by rows, cut.
    const QByteArray longStrip = tiffFile(oneLongStrip(), crossings);
    const quint32 longCount =
        qFromLittleEndian<quint32>(longStrip.constData() + entryValueAt(longStrip, TIFFTAG_STRIPBYTECOUNTS));
    // The allowance is the one that makes this strip go by rows, so rows have already been decoded
    // when the data runs out; the outcome must still be Corrupt.
    EXPECT_EQ(decoded(cutInItsStrip(longStrip, longCount / 2), LongStripPicture + 300'000).outcome, Outcome::Corrupt);
    // Cut anywhere, the directory (written last) is lost.
    const QByteArray whole = tiffFile(rgb(), pattern);
    for (qsizetype size = 0; size < whole.size(); size += 7)
        EXPECT_EQ(decoded(whole.first(size)).outcome, Outcome::Corrupt) << size;
}

// An entry of zeros, as some old writers leave: libtiff says it cannot read
// it, yet opens the directory, and the picture is still all there.
TEST(TiffDecoder, ATagLibtiffSkipsLeavesThePicture)
{
    QByteArray file = tiffFile(rgb(), pattern);
    // entryValueAt points at the value, 8 bytes into the entry, so going back 8 gives its start
    // and all 12 bytes can be cleared.
    const qsizetype entry = entryValueAt(file, TIFFTAG_ORIENTATION) - 8;
    std::fill_n(file.data() + entry, 12, '\0');
    const DecodedPicture result = decoded(file);
    ASSERT_EQ(result.outcome, Outcome::Decoded);
    EXPECT_EQ(firstDifference(result.image,
                              [](int x, int y) {
                                  return qRgb(int(pattern(x, y, 0)), int(pattern(x, y, 1)), int(pattern(x, y, 2)));
                              }),
              "");
}

TEST(TiffDecoder, UnsupportedKindsAreToldFromDamage)
{
    TiffLayout jpeg2000 = rgb();
    jpeg2000.compression = COMPRESSION_JP2000;  // not in Debian's libtiff
    TiffLayout floats = rgb(32);
    floats.sampleFormat = SAMPLEFORMAT_IEEEFP;
    TiffLayout signedRgb = rgb();
    signedRgb.sampleFormat = SAMPLEFORMAT_INT;
    TiffLayout mask = rgb(1);
    mask.photometric = PHOTOMETRIC_MASK, mask.samples = 1;
    // Each of these files is well formed and complete, so Corrupt would be the wrong answer: the
    // compression, the sample format or the photometric kind is what rules it out.
    for (const TiffLayout &layout : {jpeg2000, floats, signedRgb, mask})
        EXPECT_EQ(decoded(tiffFile(layout, pattern)).outcome, Outcome::Unsupported) << layout.photometric;

    QByteArray noDirectory = tiffFile(rgb(), pattern);
    // Bytes 4 to 7 hold the position of the first directory, which now lies 100 bytes past the end
    // of the file.
    qToLittleEndian<quint32>(quint32(noDirectory.size() + 100), noDirectory.data() + 4);
    EXPECT_EQ(decoded(noDirectory).outcome, Outcome::Corrupt);
    // The length is given because the text contains a zero byte. After the four bytes of the
    // signature, "garb" is taken as the directory's position, far beyond these 11 bytes.
    EXPECT_EQ(decoded(QByteArray("II*\0garbage", 11)).outcome, Outcome::Corrupt);
}

TEST(TiffDecoder, CancelledBeforeAnyRowGivesNoPicture)
{
    const std::atomic_bool cancelled = true;
    TiffLayout tiled = rgb();
    tiled.tile = {16, 16};
    TiffLayout lab = rgb();
    lab.photometric = PHOTOMETRIC_CIELAB;
    // Plain strips, tiles and a picture that libtiff converts. The flag is set before the decode
    // starts, and whichever outcome is reported, no half-filled image may come with it.
    for (const TiffLayout &layout : {rgb(), tiled, lab}) {
        const DecodedPicture result = decoded(tiffFile(layout, pattern), Limit, &cancelled);
        EXPECT_NE(result.outcome, Outcome::Decoded);
        EXPECT_TRUE(result.image.isNull());
    }
}

TEST(TiffDecoder, RecognisesBothByteOrdersOfClassicAndBigTiff)
{
    const TiffDecoder decoder;
    // The number after the byte order mark is 42 (*) for classic TIFF and 43 (+) for BigTIFF,
    // stored in the byte order the mark names. The length is passed because the zero byte would
    // end the string early.
    for (const char *head : {"II*\0", "MM\0*", "II+\0", "MM\0+"})
        EXPECT_TRUE(decoder.recognises(QByteArrayView(head, 4))) << head;
    // The first two have the number in the wrong byte order for their mark, so checking the two
    // letters alone would accept them.
    for (const char *head : {"II\0*", "MM*\0", "BM\0\0"})
        EXPECT_FALSE(decoder.recognises(QByteArrayView(head, 4))) << head;
    EXPECT_FALSE(decoder.recognises("II*"));
}

}  // namespace
