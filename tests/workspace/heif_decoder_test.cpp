/*
 * Tests the HEIF decoder on files made on the spot with libheif, so no sample files are needed.
 * encode writes the small picture from stored as HEIC or AVIF, with an optional orientation and
 * ICC profile, and the decoder's result is compared with what Qt makes of the same picture. The
 * refusal test takes such good files and cuts or overwrites them. It needs a libheif that has both
 * HEVC and AV1 encoders.
 */
#include "support/pictures.h"
#include "workspace/heif_decoder.h"

#include <QColorSpace>
#include <QtEndian>
#include <gtest/gtest.h>
#include <libheif/heif.h>

namespace {

using Outcome = DecodedPicture::Outcome;

// This is 1,073,741,824. The 40000 x 40000 claimed below makes 1,600,000,000 pixels, which is over
// it even at one byte each.
constexpr qint64 Limit = qint64(1024) << 20;

// libheif's write callback. The last argument is the pointer handed to heif_context_write, here
// the byte array that collects the file.
heif_error append(heif_context *, const void *data, size_t size, void *out)
{
    static_cast<QByteArray *>(out)->append(static_cast<const char *>(data), qsizetype(size));
    return {heif_error_Ok, heif_suberror_Unspecified, ""};
}

// The picture encoded losslessly (4:4:4, RGB kept as RGB) as HEIC or AVIF,
// stored so that a viewer shows it turned or mirrored as orientation says.
QByteArray encode(heif_compression_format format, const QImage &stored, heif_orientation orientation,
                  const QByteArray &icc = {})
{
    const bool alpha = stored.hasAlphaChannel();
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    heif_context_get_encoder_for_format(context, format, &encoder);
    heif_encoder_set_lossless(encoder, true);
    // Subsampled chroma would blend the colours of neighbouring pixels, and in a 3 x 2 picture
    // that would spoil nearly all of them.
    heif_encoder_set_parameter(encoder, "chroma", "444");
    heif_image *image = nullptr;
    heif_image_create(stored.width(), stored.height(), heif_colorspace_RGB,
                      alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, stored.width(), stored.height(), 8);
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < stored.height(); ++y)
        for (int x = 0; x < stored.width(); ++x) {
            const QRgb c = stored.pixel(x, y);
            // Rows are stride bytes apart, which may be more than the pixels need. With alpha,
            // pixel (2, 1) starts at stride + 8.
            uint8_t *p = plane + y * stride + x * (alpha ? 4 : 3);
            p[0] = uint8_t(qRed(c)), p[1] = uint8_t(qGreen(c)), p[2] = uint8_t(qBlue(c));
            if (alpha)
                p[3] = uint8_t(qAlpha(c));
        }
    if (!icc.isEmpty())
        heif_image_set_raw_color_profile(image, "prof", icc.constData(), size_t(icc.size()));
    heif_encoding_options *options = heif_encoding_options_alloc();
    // The orientation is recorded in the file for the decoder to apply, while the pixels above
    // stay as stored.
    options->image_orientation = orientation;
    heif_color_profile_nclx *rgb = heif_nclx_color_profile_alloc();
    // The GBR matrix keeps the channels as they are instead of converting to YCbCr, whose rounding
    // would break the comparison.
    rgb->matrix_coefficients = heif_matrix_coefficients_RGB_GBR;
    rgb->full_range_flag = 1;
    // The options only point to the profile, so it is freed after the encoding.
    options->output_nclx_profile = rgb;
    const heif_error encoded = heif_context_encode_image(context, image, encoder, options, nullptr);
    EXPECT_EQ(encoded.code, heif_error_Ok) << encoded.message;
    QByteArray out;
    heif_writer writer{1, append};
    // The whole file goes through append into out, so out is complete before the context is freed.
    heif_context_write(context, &writer, &out);
    heif_nclx_color_profile_free(rgb);
    heif_encoding_options_free(options);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return out;
}

// 3 x 2, nothing symmetric.
QImage stored(bool alpha)
{
    QImage image(3, 2, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const QRgb pixels[] = {qRgba(255, 0, 0, 255),     qRgba(0, 255, 0, 128), qRgba(0, 0, 255, 0),
                           qRgba(255, 255, 255, 255), qRgba(0, 0, 0, 64),    qRgba(10, 200, 90, 255)};
    // Index 4 lands at (1, 1). Without alpha, the OR forces the pixel opaque, so the expected
    // values match an RGB32 picture.
    for (int i = 0; i < 6; ++i)
        image.setPixel(i % 3, i / 3, alpha ? pixels[i] : (pixels[i] | 0xFF000000u));
    return image;
}

// libheif's lossless path still turns RGB to GBR and back with a rounding of
// one step in a saturated channel.
bool within1(const std::vector<QRgb> &got, const std::vector<QRgb> &want)
{
    if (got.size() != want.size())
        return false;
    // Each channel is compared alone, as int so that a difference below zero does not wrap. 254
    // against 255 passes and 253 does not.
    for (size_t i = 0; i < got.size(); ++i)
        for (int shift : {0, 8, 16, 24})
            if (std::abs(int(got[i] >> shift & 0xFF) - int(want[i] >> shift & 0xFF)) > 1)
                return false;
    return true;
}

TEST(HeifDecoder, PrimaryImageWithItsTransformationsAndAlpha)
{
    struct Case {
        const char *name;
        heif_orientation orientation;
        QTransform shown;  // what a viewer does to the stored picture
        bool mirrored;
    };
    const Case cases[] = {
        {"upright", heif_orientation_normal, QTransform(), false},
        {"turned a quarter clockwise", heif_orientation_rotate_90_cw, QTransform().rotate(90), false},
        {"mirrored", heif_orientation_flip_horizontally, QTransform(), true},
    };
    // Two formats, with and without alpha, in three orientations: twelve files, each named in the
    // trace.
    for (const auto &[format, name] : {std::pair{heif_compression_HEVC, "HEIC"}, {heif_compression_AV1, "AVIF"}})
        for (bool alpha : {false, true})
            for (const Case &c : cases) {
                SCOPED_TRACE(std::string(name) + (alpha ? " with alpha, " : ", ") + c.name);
                const DecodedPicture decoded = HeifDecoder::decode(encode(format, stored(alpha), c.orientation), Limit);
                ASSERT_EQ(decoded.outcome, Outcome::Decoded);
                EXPECT_EQ(decoded.image.format(), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
                // Qt performs the same turn or flip on the stored picture. A quarter turn makes 3
                // x 2 into 2 x 3, so a decoder that ignores the orientation fails on size already.
                const QImage want = stored(alpha).transformed(c.shown).mirrored(c.mirrored, false);
                EXPECT_TRUE(within1(pixelsOf(decoded.image), pixelsOf(want)));
                EXPECT_FALSE(decoded.image.colorSpace().isValid());  // untagged: nothing to convert
            }
}

TEST(HeifDecoder, KeepsAnIccProfileAsTheColourSpace)
{
    // Display P3 differs from sRGB, so a decoder that dropped the profile or assumed sRGB would be
    // noticed.
    const QByteArray p3 = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    const DecodedPicture decoded =
        HeifDecoder::decode(encode(heif_compression_HEVC, stored(false), heif_orientation_normal, p3), Limit);
    ASSERT_EQ(decoded.outcome, Outcome::Decoded);
    EXPECT_EQ(decoded.image.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
}

TEST(HeifDecoder, RefusesCutDamagedAndOversizedFiles)
{
    const QByteArray whole = encode(heif_compression_HEVC, stored(false), heif_orientation_normal);
    const QByteArray avif = encode(heif_compression_AV1, stored(false), heif_orientation_normal);
    // The image's spatial extent box claims 40000 x 40000.
    QByteArray huge = whole;
    const qsizetype ispe = huge.indexOf("ispe");
    // indexOf gives -1 when the box is absent, and the writes below would then land in the wrong
    // place.
    ASSERT_GT(ispe, 0);
    // After the four letters come four bytes of version and flags, then the width and height as
    // big-endian 32-bit numbers: offsets 8 and 12 from the name. Writing detaches huge from whole,
    // which the other cases still use intact.
    qToBigEndian<quint32>(40000, huge.data() + ispe + 8);
    qToBigEndian<quint32>(40000, huge.data() + ispe + 12);
    struct Case {
        const char *name;
        QByteArray file;
        Outcome want;
    };
    // chopped drops bytes from the end and left keeps them from the start. The oversized file must
    // be told apart from the damaged ones, so it has its own outcome.
    const Case cases[] = {
        {"cut inside the coded picture", whole.chopped(40), Outcome::Corrupt},
        {"cut inside the AV1 picture", avif.chopped(20), Outcome::Corrupt},
        {"only the file type box", whole.left(32), Outcome::Corrupt},
        {"no boxes after the file type", whole.left(24) + QByteArray(100, '\x55'), Outcome::Corrupt},
        {"a header over the limit", huge, Outcome::TooLarge},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedPicture decoded = HeifDecoder::decode(c.file, Limit);
        EXPECT_EQ(decoded.outcome, c.want);
        // A refusal must not hand back a partly decoded picture.
        EXPECT_TRUE(decoded.image.isNull());
    }
}

}  // namespace
