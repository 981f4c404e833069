/*
 * Gives libheif an HEVC decoder built on libde265, as a table of callbacks. For a coded picture,
 * libheif creates a decoder, pushes length-prefixed NAL units into it, asks for the image and
 * frees the decoder. The decode step copies libde265's planes into a heif_image that the caller
 * then owns. It is stricter than decoding alone: a picture whose decoding left warnings of damage
 * is thrown away and reported as an error. Frame buffers are cleared on allocation, so pixels the
 * stream never writes come out as zeros and not as old memory.
 */
#include "decoders/heif/hevc_plugin.h"

#include <algorithm>
#include <cstring>
#include <libde265/de265.h>
#include <libheif/heif.h>
#include <libheif/heif_plugin.h>
#include <thread>

namespace {

constexpr heif_error Ok = {heif_error_Ok, heif_suberror_Unspecified, ""};
constexpr heif_error Damaged = {heif_error_Decoder_plugin_error, heif_suberror_Unspecified, "damaged HEVC data"};
// Above libheif's own plugin, whose priority is 100.
constexpr int Priority = 120;
// Pictures from this many bytes of data on decode on every hardware
// thread; smaller ones, the tiles libheif already decodes side by side, on
// their own.
constexpr size_t ManyThreadsFrom = size_t(1) << 20;

// The state libheif carries between callbacks as an opaque pointer. threaded records that the
// worker threads have been started, even if that was just one.
struct Decoder {
    de265_decoder_context *context = nullptr;
    bool threaded = false;
};

// Whether libde265 warned of damage while decoding; a stream without
// wavefronts that cannot use the threads, or SEI it skipped, is sound.
bool damagedOn(de265_decoder_context *context)
{
    bool damaged = false;
    // Each call takes one warning off libde265's queue, and DE265_OK means it is empty. The loop
    // goes on after finding damage, so the queue is drained.
    for (de265_error warning; (warning = de265_get_warning(context)) != DE265_OK;)
        damaged = damaged || (warning != DE265_WARNING_NO_WPP_CANNOT_USE_MULTITHREADING &&
                              warning != DE265_WARNING_NUMBER_OF_THREADS_LIMITED_TO_MAXIMUM &&
                              warning != DE265_WARNING_SPS_MISSING_CANNOT_DECODE_SEI);
    return damaged;
}

// The default buffers, zeroed.
int zeroedBuffer(de265_decoder_context *context, de265_image_spec *spec, de265_image *image, void *)
{
    const de265_image_allocation *standard = de265_get_default_image_allocation_functions();
    if (!standard->get_buffer(context, spec, image, nullptr))
        return 0;
    // The image's own sizes are set only after its buffers: the rows come
    // from the allocation request, halved for 4:2:0 chroma.
    for (int c = 0; c < 3; ++c) {
        int stride = 0;
        auto *plane = const_cast<uint8_t *>(de265_get_image_plane(image, c, &stride));
        // Rounded up so that an odd height keeps its last chroma row: 101 luma rows have 51 chroma
        // rows. Other formats clear the full height for each plane.
        const int rows = c > 0 && spec->format == de265_image_format_YUV420P8 ? (spec->height + 1) / 2 : spec->height;
        if (plane && stride > 0 && rows > 0)
            std::memset(plane, 0, size_t(stride) * size_t(rows));
    }
    return 1;
}

void releaseBuffer(de265_decoder_context *context, de265_image *image, void *)
{
    de265_get_default_image_allocation_functions()->release_buffer(context, image, nullptr);
}

// The two belong together: the buffers come from libde265's default allocator, so its own release
// function must take them back.
de265_image_allocation Zeroed = {zeroedBuffer, releaseBuffer};

// On success the new image in *out belongs to the caller. When a plane fails, the half-built image
// is released and *out set to null, so the caller has nothing to free. The cast to heif_chroma
// works because both libraries number the chroma formats alike, from 0 for monochrome to 3 for
// 4:4:4.
heif_error toHeifImage(const de265_image *decoded, heif_image **out)
{
    const bool mono = de265_get_chroma_format(decoded) == de265_chroma_mono;
    heif_error error = heif_image_create(de265_get_image_width(decoded, 0), de265_get_image_height(decoded, 0),
                                         mono ? heif_colorspace_monochrome : heif_colorspace_YCbCr,
                                         heif_chroma(de265_get_chroma_format(decoded)), out);
    if (error.code != heif_error_Ok)
        return error;
    const heif_channel channels[3] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    const int bits = de265_get_bits_per_pixel(decoded, 0);
    for (int c = 0; c < (mono ? 1 : 3); ++c) {
        int stride = 0;
        const uint8_t *in = de265_get_image_plane(decoded, c, &stride);
        const int width = de265_get_image_width(decoded, c), height = de265_get_image_height(decoded, c);
        // All planes must share the luma bit depth, since the planes added and the bytes copied a
        // row are both worked out from bits.
        if (!in || width <= 0 || height <= 0 || de265_get_bits_per_pixel(decoded, c) != bits) {
            heif_image_release(*out);
            *out = nullptr;
            return Damaged;
        }
        error = heif_image_add_plane(*out, channels[c], width, height, bits);
        if (error.code != heif_error_Ok) {
            heif_image_release(*out);
            *out = nullptr;
            return error;
        }
        int outStride = 0;
        uint8_t *plane = heif_image_get_plane(*out, channels[c], &outStride);
        // Copied row by row because the two strides may differ. Samples past 8 bits take two
        // bytes: a row of 512 is 512 bytes at 8 bits and 1024 at 10.
        for (int y = 0; y < height; ++y)
            std::memcpy(plane + size_t(y) * outStride, in + size_t(y) * stride, size_t(width) * ((bits + 7) / 8));
    }
    // Passes on the colour description the HEVC stream carries. The image keeps its own copy of
    // the profile, so this one is freed here.
    heif_color_profile_nclx *nclx = heif_nclx_color_profile_alloc();
    heif_nclx_color_profile_set_color_primaries(nclx, uint16_t(de265_get_image_colour_primaries(decoded)));
    heif_nclx_color_profile_set_transfer_characteristics(nclx,
                                                         uint16_t(de265_get_image_transfer_characteristics(decoded)));
    heif_nclx_color_profile_set_matrix_coefficients(nclx, uint16_t(de265_get_image_matrix_coefficients(decoded)));
    nclx->full_range_flag = uint8_t(de265_get_image_full_range_flag(decoded));
    heif_image_set_nclx_color_profile(*out, nclx);
    heif_nclx_color_profile_free(nclx);
    return Ok;
}

// Filled by position, so the order must follow heif_decoder_plugin's fields; the leading 3 is the
// version of the plugin interface the table is laid out for.
const heif_decoder_plugin Plugin = {
    3,
    [] { return "Tessaly's libde265"; },
    [] {},
    [] {},
    [](heif_compression_format format) { return format == heif_compression_HEVC ? Priority : 0; },
    [](void **out) {
        auto *decoder = new Decoder;
        decoder->context = de265_new_decoder();
        // Set before any data is pushed, so that every frame buffer goes through zeroedBuffer.
        de265_set_image_allocation_functions(decoder->context, &Zeroed, nullptr);
        *out = decoder;
        return Ok;
    },
    [](void *raw) {
        auto *decoder = static_cast<Decoder *>(raw);
        de265_free_decoder(decoder->context);
        delete decoder;
    },
    // Four-byte lengths before each NAL unit, as libheif hands them over.
    [](void *raw, const void *data, size_t size) {
        auto *decoder = static_cast<Decoder *>(raw);
        if (!decoder->threaded) {
            decoder->threaded = true;
            // Decided once, from the size of the first push; later pushes do not change it.
            // hardware_concurrency may return 0 when it cannot tell, hence the floor of 1.
            const int threads = size >= ManyThreadsFrom ? int(std::max(std::thread::hardware_concurrency(), 1u)) : 1;
            de265_start_worker_threads(decoder->context, threads);
        }
        const auto *bytes = static_cast<const uint8_t *>(data);
        for (size_t at = 0; at < size;) {
            if (size - at < 4)
                return Damaged;
            const size_t length = size_t(bytes[at]) << 24 | size_t(bytes[at + 1]) << 16 | size_t(bytes[at + 2]) << 8 |
                                  size_t(bytes[at + 3]);
            at += 4;
            // Compared with the bytes left, not added to at, so a large length cannot wrap. The
            // prefix 00 00 01 00 asks for 256 bytes and fails if only 200 remain.
            if (length > size - at)
                return Damaged;
            de265_push_NAL(decoder->context, bytes + at, int(length), 0, nullptr);
            at += length;
        }
        return Ok;
    },
    [](void *raw, heif_image **out) {
        auto *decoder = static_cast<Decoder *>(raw);
        *out = nullptr;
        // Tells libde265 that no more data will come, so that it finishes and hands out the
        // pictures it still holds.
        de265_flush_data(decoder->context);
        // Starts as an error, so a stream that yields no picture is reported as damaged.
        heif_error result = Damaged;
        int more = 0;
        do {
            more = 0;
            if (de265_decode(decoder->context, &more) != DE265_OK)
                break;
            if (const de265_image *decoded = de265_get_next_picture(decoder->context)) {
                // If the stream gives several pictures, the last one is kept and the earlier ones
                // are released.
                if (*out)
                    heif_image_release(*out);
                result = toHeifImage(decoded, out);
                // Only after the copy: decoded points at a picture the decoder owns, which may be
                // reused once released.
                de265_release_next_picture(decoder->context);
                if (result.code != heif_error_Ok)
                    return result;
            }
        } while (more);
        // Asked after the loop, when the warnings of the whole stream have gathered; a finished
        // image is dropped if one of them means damage.
        if (result.code == heif_error_Ok && damagedOn(decoder->context)) {
            heif_image_release(*out);
            *out = nullptr;
            return Damaged;
        }
        return result;
    },
    [](void *, int) {},
    "tessaly-libde265",
};

}  // namespace

namespace hevcPlugin {

const heif_decoder_plugin *plugin() { return &Plugin; }

}  // namespace hevcPlugin
