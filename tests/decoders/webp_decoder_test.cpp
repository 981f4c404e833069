/*
 * Builds WebP files in memory, still, animated or written by hand, and checks what WebPDecoder
 * returns for them. Pictures come from pictureOf for exact pixels or from busyPicture for lossy
 * data, the support functions encode them, and decode() runs the decoder with a byte limit and an
 * optional cancel flag. Container tests add chunks to a finished file or patch its canvas size.
 * The rest cut files short, lower the limit or set the flag beforehand, and expect a refusal.
 */
#include "decoders/webp_decoder.h"
#include "support/photo_generator.h"
#include "support/pictures.h"
#include "support/webp_files.h"

#include <QColorSpace>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

using Outcome = DecodedPicture::Outcome;
using T = QImageIOHandler::Transformation;

// 2^30 bytes, which is exactly 16384 x 16384 pixels of four bytes; the tests of the limit are
// built around that.
constexpr qint64 Limit = qint64(1024) << 20;

const QRgb Red = qRgb(255, 0, 0), Green = qRgb(0, 255, 0), Blue = qRgb(0, 0, 255), Clear = qRgba(0, 0, 0, 0);

DecodedPicture decode(const QByteArray &file, qint64 limit = Limit, const std::atomic_bool *cancelled = nullptr)
{
    return WebPDecoder().decode(file, {limit, cancelled});
}

// Fills the picture row by row: in a width of 3, pixel 4 goes to (1, 1). The list has to cover the
// whole size, as QImage does not clear its memory.
QImage pictureOf(QSize size, const std::vector<QRgb> &pixels, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(size, format);
    for (int i = 0; i < int(pixels.size()); ++i)
        image.setPixel(i % size.width(), i / size.width(), pixels[size_t(i)]);
    return image;
}

// A photo-like picture with a soft edge of alpha, so lossy data has work.
QImage busyPicture(QSize size, bool alpha)
{
    QImage image = photoLikePicture(size, 7).convertToFormat(QImage::Format_ARGB32);
    if (alpha)
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, (image.pixel(x, y) & 0xFFFFFF) | uint(x * 255 / size.width()) << 24);
    return image;
}

TEST(WebPDecoder, StillPicturesGiveTheirPixels)
{
    const std::vector<QRgb> opaque = {Red, Green, Blue, qRgb(1, 2, 3), qRgb(250, 251, 252), qRgb(128, 64, 32)};
    // Faint and invisible colours are here on purpose. At alpha 1, premultiplying would turn 1, 2,
    // 3 into zeros, so the pixels come back right only if colour and alpha are kept apart, as
    // Format_ARGB32 does.
    const std::vector<QRgb> alpha = {qRgba(255, 0, 0, 0), qRgba(0, 255, 0, 128), Blue,
                                     qRgba(1, 2, 3, 1),   qRgba(9, 9, 9, 254),   Clear};
    const QSize size(3, 2);
    struct Case {
        const char *name;
        QByteArray file;
        QImage::Format format;
        std::vector<QRgb> want;
    };
    const Case cases[] = {
        {"lossless", webpFile(pictureOf(size, opaque)), QImage::Format_RGB32, opaque},
        {"lossless with alpha", webpFile(pictureOf(size, alpha)), QImage::Format_ARGB32, alpha},
        {"uniform, written by hand", uniformLosslessWebp(size, qRgba(10, 20, 30, 40)), QImage::Format_ARGB32,
         std::vector<QRgb>(6, qRgba(10, 20, 30, 40))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedPicture decoded = decode(c.file);
        ASSERT_EQ(decoded.outcome, Outcome::Decoded);
        EXPECT_EQ(decoded.image.format(), c.format);
        EXPECT_EQ(pixelsOf(decoded.image), c.want);
        // None of these files has an EXIF or ICCP chunk, so there must be no turn and no colour
        // space made up for them.
        EXPECT_EQ(decoded.upright, T::TransformationNone);
        EXPECT_FALSE(decoded.image.colorSpace().isValid());
    }
}

// Lossy pictures large enough to go to the decoder in many pieces: near
// the original, the alpha exact.
TEST(WebPDecoder, LossyPicturesComeInPieces)
{
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha);
        const QImage original = busyPicture({1024, 768}, alpha);
        const QByteArray file = webpFile(original, 95);
        // More than two pieces of 32 KB. A smaller file could pass without the data ever being
        // handed over in parts.
        ASSERT_GT(file.size(), 2 * 32 * 1024);
        const DecodedPicture decoded = decode(file);
        ASSERT_EQ(decoded.outcome, Outcome::Decoded);
        EXPECT_EQ(decoded.image.format(), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        // Turning both into RGB32 leaves alpha out, so this measures only the colour lost in
        // compression; alpha is checked separately below.
        EXPECT_LE(largestChannelDifference(decoded.image.convertToFormat(QImage::Format_RGB32),
                                           original.convertToFormat(QImage::Format_RGB32)),
                  48);
        // With alpha these two pixels have 254 and 127, without it 255, and they must match
        // exactly although the colours are lossy.
        EXPECT_EQ(qAlpha(decoded.image.pixel(1023, 0)), qAlpha(original.pixel(1023, 0)));
        EXPECT_EQ(qAlpha(decoded.image.pixel(512, 767)), qAlpha(original.pixel(512, 767)));
    }
}

TEST(WebPDecoder, AnAnimationShowsItsFirstFrameOnATransparentCanvas)
{
    const QImage red = pictureOf({2, 2}, std::vector<QRgb>(4, Red));
    const QImage blue = pictureOf({4, 2}, std::vector<QRgb>(8, Blue));
    // The red frame covers only the right half of the two upper rows, so the rest must be clear.
    // The blue one would fill both rows, so showing a later frame, or the last, cannot pass.
    const DecodedPicture decoded = decode(webpAnimation({4, 3}, {{red, {2, 0}}, {blue, {0, 0}}}));
    ASSERT_EQ(decoded.outcome, Outcome::Decoded);
    EXPECT_EQ(decoded.image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(pixelsOf(decoded.image),
              (std::vector<QRgb>{Clear, Clear, Red, Red, Clear, Clear, Red, Red, Clear, Clear, Clear, Clear}));
}

TEST(WebPDecoder, ContainerChunksGiveOrientationAndProfile)
{
    const QByteArray still = webpFile(pictureOf({3, 2}, std::vector<QRgb>(6, Green)));
    const QByteArray animated = webpAnimation({4, 2}, {{pictureOf({4, 2}, std::vector<QRgb>(8, Green)), {0, 0}}});
    for (const QByteArray &file : {still, animated}) {
        // The first pair gives the list its type, and the others are built to match.
        for (const auto &[orientation, want] : {std::pair{6, T::TransformationRotate90},
                                                {3, T::TransformationRotate180},
                                                {2, T::TransformationMirror},
                                                {1, T::TransformationNone}}) {
            const DecodedPicture decoded = decode(webpWithChunk(file, "EXIF", exifOrientationData(orientation)));
            ASSERT_EQ(decoded.outcome, Outcome::Decoded);
            EXPECT_EQ(decoded.upright, want) << orientation;
        }
        const QByteArray icc = QColorSpace(QColorSpace::DisplayP3).iccProfile();
        EXPECT_EQ(decode(webpWithChunk(file, "ICCP", icc)).image.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    }
}

// The canvas size of an extended file's VP8X chunk, rewritten.
QByteArray withCanvas(QByteArray webp, int width, int height)
{
    // Past the chunk's name and size, 8 bytes, and its flags with the reserved bytes, 4 more.
    // Width and height follow in 3 bytes each, lowest byte first and stored less one: 16384 is
    // written as 16383, the bytes FF 3F 00.
    const qsizetype at = webp.indexOf("VP8X") + 8 + 4;
    for (int i = 0; i < 3; ++i) {
        webp[at + i] = char((width - 1) >> (8 * i));
        webp[at + 3 + i] = char((height - 1) >> (8 * i));
    }
    return webp;
}

TEST(WebPDecoder, PicturesOverTheLimitAreRefusedBeforeDecoding)
{
    const QImage small = pictureOf({2, 2}, std::vector<QRgb>(4, Red));
    struct Case {
        const char *name;
        QByteArray file;
        qint64 limit;
        Outcome want;
    };
    const Case cases[] = {
        // Its pixels cost no bits: libwebp would fill 1 GB.
        {"lossless, 16383 x 16383", uniformLosslessWebp({16383, 16383}, Red), Limit, Outcome::TooLarge},
        {"lossless, with its sub-images", uniformLosslessWebp({15000, 15000}, Red), Limit, Outcome::TooLarge},
        // At four bytes a pixel, 16384 x 16384 is the limit itself.
        {"an animation's canvas", withCanvas(webpAnimation({4, 4}, {{small, {0, 0}}, {small, {2, 2}}}), 16384, 16384),
         Limit, Outcome::TooLarge},
        {"over a smaller limit", uniformLosslessWebp({1000, 1000}, Red), 4 << 20, Outcome::TooLarge},
        {"within the limit", uniformLosslessWebp({1000, 1000}, Red), 8 << 20, Outcome::Decoded},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decode(c.file, c.limit).outcome, c.want) << c.name;
}

TEST(WebPDecoder, AFileCutAnywhereIsDamaged)
{
    // Lossy with alpha, lossless, and an animation: three ways of laying out the data, each of
    // which has to notice a missing end.
    const QByteArray files[] = {
        webpFile(busyPicture({24, 16}, true), 80),
        webpFile(busyPicture({24, 16}, false)),
        webpAnimation({4, 4}, {{pictureOf({2, 2}, std::vector<QRgb>(4, Red)), {2, 2}}}),
    };
    for (const QByteArray &whole : files) {
        ASSERT_EQ(decode(whole).outcome, Outcome::Decoded);
        // Tries each length from the empty file to one byte short. A partly decoded picture is not
        // acceptable at any of them, so the image must be null as well.
        for (qsizetype size = 0; size < whole.size(); ++size) {
            const DecodedPicture decoded = decode(whole.left(size));
            EXPECT_EQ(decoded.outcome, Outcome::Corrupt) << size << " of " << whole.size();
            EXPECT_TRUE(decoded.image.isNull());
        }
    }
}

TEST(WebPDecoder, ACancelledDecodeGivesNoPicture)
{
    // Set before the decode begins. Which outcome is reported is left open, as long as it is not
    // Decoded and comes without an image.
    const std::atomic_bool cancelled = true;
    const DecodedPicture decoded = decode(webpFile(busyPicture({64, 48}, false), 80), Limit, &cancelled);
    EXPECT_NE(decoded.outcome, Outcome::Decoded);
    EXPECT_TRUE(decoded.image.isNull());
}

TEST(WebPDecoder, RecognisesItsSignature)
{
    // The lengths are given because the size field contains zero bytes. The name after that field
    // decides: WAVE is a RIFF file too, and 11 bytes stop one short of the full name.
    EXPECT_TRUE(WebPDecoder().recognises(QByteArrayView("RIFF\x10\0\0\0WEBPVP8 ", 16)));
    EXPECT_FALSE(WebPDecoder().recognises(QByteArrayView("RIFF\x10\0\0\0WAVEfmt ", 16)));
    EXPECT_FALSE(WebPDecoder().recognises(QByteArrayView("RIFF\x10\0\0\0WEB", 11)));
}

}  // namespace
