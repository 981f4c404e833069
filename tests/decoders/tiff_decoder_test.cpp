#include "decoders/exif_orientation.h"
#include "decoders/tiff_decoder.h"
#include "support/tiff_files.h"

#include <QColorSpace>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using Outcome = DecodedPicture::Outcome;

constexpr qint64 Limit = qint64(1024) << 20;

DecodedPicture decoded(const QByteArray &file, qint64 byteLimit = Limit, const std::atomic_bool *cancelled = nullptr)
{
    return TiffDecoder().decode(file, DecodeRequest{byteLimit, cancelled});
}

// A pixel as stored: premultiplied where the format is.
QRgb storedPixel(const QImage &image, int x, int y)
{
    if (image.format() == QImage::Format_Grayscale8) {
        const int grey = image.constScanLine(y)[x];
        return qRgb(grey, grey, grey);
    }
    return reinterpret_cast<const QRgb *>(image.constScanLine(y))[x];
}

// The first pixel of the picture that differs from want by more than
// tolerance in a channel, as text; empty when there is none.
std::string firstDifference(const QImage &image, const std::function<QRgb(int, int)> &want, int tolerance = 0)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb got = storedPixel(image, x, y), expected = want(x, y);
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
    const uint32_t v = pattern(x, y, s);
    return (x + y) % 2 ? std::min(v * 257 + 129, 65535u) : std::max(int(v) * 257 - 128, 0);
}

// A picture of 37 x 21: not a whole number of tiles or strips.
TiffLayout rgb(uint16_t bits = 8)
{
    TiffLayout layout;
    layout.size = {37, 21};
    layout.bits = bits;
    return layout;
}

TEST(TiffDecoder, EveryLayoutOfOnePictureGivesItsPixels)
{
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
        {"big-endian", [](TiffLayout &l) { l.bigEndian = true; }},
        {"tiles of 16",
         [](TiffLayout &l) {
             l.tile = {16, 16};
         }},
        {"tiles, LZW",
         [](TiffLayout &l) {
             l.tile = {16, 32}, l.compression = COMPRESSION_LZW;
         }},
        {"planes", [](TiffLayout &l) { l.planar = PLANARCONFIG_SEPARATE; }},
        {"planes, strips of 5 rows, Deflate",
         [](TiffLayout &l) {
             l.planar = PLANARCONFIG_SEPARATE, l.rowsPerStrip = 5, l.compression = COMPRESSION_ADOBE_DEFLATE;
         }},
        {"planes in tiles",
         [](TiffLayout &l) {
             l.planar = PLANARCONFIG_SEPARATE, l.tile = {16, 16};
         }},
    };
    for (const Case &c : cases) {
        for (uint16_t bits : {8, 16}) {
            for (bool alpha : {false, true}) {
                TiffLayout layout = rgb(bits);
                if (alpha)
                    layout.samples = 4, layout.extras = {EXTRASAMPLE_UNASSALPHA};
                c.change(layout);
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
                    return qPremultiply(colour);
                };
                EXPECT_EQ(firstDifference(result.image, want), "") << what;
            }
        }
    }
}

}  // namespace
