#include "support/heif_files.h"

#include <gtest/gtest.h>

namespace {

heif_error append(heif_context *, const void *data, size_t size, void *out)
{
    static_cast<QByteArray *>(out)->append(static_cast<const char *>(data), qsizetype(size));
    return {heif_error_Ok, heif_suberror_Unspecified, ""};
}

}  // namespace

QByteArray heifFile(heif_compression_format format, const QImage &stored, heif_orientation orientation,
                    const QByteArray &icc, heif_color_primaries primaries)
{
    const bool alpha = stored.hasAlphaChannel();
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    heif_context_get_encoder_for_format(context, format, &encoder);
    heif_encoder_set_lossless(encoder, true);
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
            uint8_t *p = plane + y * stride + x * (alpha ? 4 : 3);
            p[0] = uint8_t(qRed(c)), p[1] = uint8_t(qGreen(c)), p[2] = uint8_t(qBlue(c));
            if (alpha)
                p[3] = uint8_t(qAlpha(c));
        }
    if (!icc.isEmpty())
        heif_image_set_raw_color_profile(image, "prof", icc.constData(), size_t(icc.size()));
    heif_encoding_options *options = heif_encoding_options_alloc();
    options->image_orientation = orientation;
    heif_color_profile_nclx *rgb = heif_nclx_color_profile_alloc();
    rgb->matrix_coefficients = heif_matrix_coefficients_RGB_GBR;
    rgb->full_range_flag = 1;
    rgb->transfer_characteristics = heif_transfer_characteristic_IEC_61966_2_1;
    heif_nclx_color_profile_set_color_primaries(rgb, uint16_t(primaries));
    options->output_nclx_profile = rgb;
    if (icc.isEmpty())
        heif_image_set_nclx_color_profile(image, rgb);
    const heif_error encoded = heif_context_encode_image(context, image, encoder, options, nullptr);
    EXPECT_EQ(encoded.code, heif_error_Ok) << encoded.message;
    QByteArray out;
    heif_writer writer{1, append};
    heif_context_write(context, &writer, &out);
    heif_nclx_color_profile_free(rgb);
    heif_encoding_options_free(options);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return out;
}
