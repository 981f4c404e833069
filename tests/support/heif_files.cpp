/*
 * Encodes a picture to a HEIF-family file in memory. The pixels are first copied into an
 * interleaved libheif image, 8-bit or 10-bit, which is then encoded with the colour description,
 * orientation and optional thumbnail asked for. The finished context is written through a callback
 * that gathers the bytes in a QByteArray.
 */
#include "support/heif_files.h"

#include <gtest/gtest.h>

namespace {

// libheif hands back as out the pointer given to heif_context_write, here the QByteArray being
// filled; returning Ok lets the writing go on.
heif_error append(heif_context *, const void *data, size_t size, void *out)
{
    static_cast<QByteArray *>(out)->append(static_cast<const char *>(data), qsizetype(size));
    return {heif_error_Ok, heif_suberror_Unspecified, ""};
}

heif_image *eightBit(const QImage &stored)
{
    const bool alpha = stored.hasAlphaChannel();
    heif_image *image = nullptr;
    heif_image_create(stored.width(), stored.height(), heif_colorspace_RGB,
                      alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, stored.width(), stored.height(), 8);
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // Rows are stepped by the stride libheif reports, which may exceed the width times the bytes
    // per pixel.
    for (int y = 0; y < stored.height(); ++y)
        for (int x = 0; x < stored.width(); ++x) {
            const QRgb c = stored.pixel(x, y);
            uint8_t *p = plane + y * stride + x * (alpha ? 4 : 3);
            p[0] = uint8_t(qRed(c)), p[1] = uint8_t(qGreen(c)), p[2] = uint8_t(qBlue(c));
            if (alpha)
                p[3] = uint8_t(qAlpha(c));
        }
    return image;
}

// Needs width times height samples, row by row: in a picture 4 wide, the pixel at x 1, y 2 is
// sample 9. Each pixel takes 6 bytes, three 16-bit values copied as they lie in memory, so the
// host must be little-endian to match the chroma format.
heif_image *tenBit(QSize size, const std::vector<std::array<quint16, 3>> &samples)
{
    heif_image *image = nullptr;
    heif_image_create(size.width(), size.height(), heif_colorspace_RGB, heif_chroma_interleaved_RRGGBB_LE, &image);
    heif_image_add_plane(image, heif_channel_interleaved, size.width(), size.height(), 10);
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            std::memcpy(plane + y * stride + x * 6, samples[size_t(y * size.width() + x)].data(), 6);
    return image;
}

}  // namespace

QByteArray HeifFile::bytes() const
{
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    heif_context_get_encoder_for_format(context, format, &encoder);
    heif_encoder_set_lossless(encoder, true);
    // Keeps colour at full resolution; subsampled chroma would lose detail despite the lossless
    // setting.
    heif_encoder_set_parameter(encoder, "chroma", "444");
    // Any wide samples win over the 8-bit picture, which is then ignored.
    heif_image *image = wide.empty() ? eightBit(stored) : tenBit(wideSize, wide);
    if (!icc.isEmpty())
        heif_image_set_raw_color_profile(image, "prof", icc.constData(), size_t(icc.size()));
    heif_encoding_options *options = heif_encoding_options_alloc();
    options->image_orientation = orientation;
    heif_color_profile_nclx *nclx = heif_nclx_color_profile_alloc();
    nclx->matrix_coefficients = matrix;
    nclx->full_range_flag = 1;
    nclx->transfer_characteristics = curve;
    heif_nclx_color_profile_set_color_primaries(nclx, uint16_t(primaries));
    options->output_nclx_profile = nclx;
    // The image is tagged with the nclx profile only when no ICC profile was set on it; the
    // encoding options carry the nclx either way, as its matrix steers the conversion.
    if (icc.isEmpty())
        heif_image_set_nclx_color_profile(image, nclx);
    heif_image_handle *handle = nullptr;
    const heif_error encoded = heif_context_encode_image(context, image, encoder, options, &handle);
    // EXPECT lets the function run on to the releases below; after a failed encode the handle may
    // still be null, hence the check before the thumbnail.
    EXPECT_EQ(encoded.code, heif_error_Ok) << encoded.message;
    if (thumbnail > 0 && handle) {
        const heif_error small =
            heif_context_encode_thumbnail(context, image, handle, encoder, options, thumbnail, nullptr);
        EXPECT_EQ(small.code, heif_error_Ok) << small.message;
    }
    QByteArray out;
    heif_writer writer{1, append};
    heif_context_write(context, &writer, &out);
    heif_image_handle_release(handle);
    heif_nclx_color_profile_free(nclx);
    heif_encoding_options_free(options);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return out;
}

QByteArray heifFile(heif_compression_format format, const QImage &stored, heif_orientation orientation,
                    const QByteArray &icc, heif_color_primaries primaries)
{
    // Filled by position: the two empty braces are wide and wideSize, which selects the 8-bit
    // path, so reordering HeifFile's fields would break this.
    return HeifFile{format, stored, {}, {}, orientation, icc, primaries}.bytes();
}
