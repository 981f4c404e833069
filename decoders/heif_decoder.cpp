#include "decoders/heif_decoder.h"

#include "base/header_limit.h"
#include "base/image_memory.h"

#include <QColorSpace>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <libheif/heif.h>
#include <memory>
#include <optional>

namespace {

using Outcome = DecodedPicture::Outcome;

struct Release {
    void operator()(heif_context *context) const { heif_context_free(context); }
    void operator()(heif_image_handle *handle) const { heif_image_handle_release(handle); }
    void operator()(heif_image *image) const { heif_image_release(image); }
    void operator()(heif_color_profile_nclx *nclx) const { heif_nclx_color_profile_free(nclx); }
};
template <typename T>
using Owned = std::unique_ptr<T, Release>;

// The four bytes at offset, or nothing where the head is shorter.
QByteArrayView fourAt(QByteArrayView head, qsizetype offset)
{
    return offset + 4 <= head.size() ? head.sliced(offset, 4) : QByteArrayView();
}

// ISO base media files begin with an ftyp box: its size, "ftyp", the major
// brand, a version, then compatible brands.
std::optional<HeifDecoder::Brand> isoBrand(QByteArrayView head)
{
    if (head.size() < 16 || fourAt(head, 4) != "ftyp")
        return std::nullopt;
    const qsizetype boxSize = std::min<qsizetype>(qFromBigEndian<quint32>(head.data()), head.size());
    bool heif = false;
    for (qsizetype at = 8; at + 4 <= boxSize; at += at == 8 ? 8 : 4) {
        const QByteArrayView brand = fourAt(head, at);
        if (brand == "avif" || brand == "avis")
            return HeifDecoder::Brand::Avif;
        heif = heif || brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis" || brand == "hevc" ||
               brand == "hevx" || brand == "mif1" || brand == "msf1";
    }
    return heif ? std::optional(HeifDecoder::Brand::Heif) : std::nullopt;
}

Outcome outcomeOf(heif_error error)
{
    switch (error.code) {
    case heif_error_Unsupported_filetype:
    case heif_error_Unsupported_feature: return Outcome::Unsupported;
    case heif_error_Memory_allocation_error: return Outcome::TooLarge;
    default: return Outcome::Corrupt;
    }
}

// The colour space an nclx description names, when there is one to convert
// from: sRGB's own primaries with an sRGB-like curve need nothing, and
// curves for HDR (PQ, HLG) are left alone.
QColorSpace fromNclx(const heif_color_profile_nclx &nclx)
{
    QColorSpace::TransferFunction curve = QColorSpace::TransferFunction::SRgb;
    float gamma = 0;
    switch (nclx.transfer_characteristics) {
    case heif_transfer_characteristic_linear: curve = QColorSpace::TransferFunction::Linear; break;
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_M:
        curve = QColorSpace::TransferFunction::Gamma, gamma = 2.2f;
        break;
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G:
        curve = QColorSpace::TransferFunction::Gamma, gamma = 2.8f;
        break;
    case heif_transfer_characteristic_ITU_R_BT_2100_0_PQ:
    case heif_transfer_characteristic_ITU_R_BT_2100_0_HLG: return {};
    default: break;  // sRGB, and the curves of video that phones pair with it
    }
    const bool srgbPrimaries = nclx.color_primaries == heif_color_primaries_ITU_R_BT_709_5 ||
                               nclx.color_primaries == heif_color_primaries_unspecified;
    if (srgbPrimaries && curve == QColorSpace::TransferFunction::SRgb)
        return {};
    return QColorSpace(QPointF(nclx.color_primary_white_x, nclx.color_primary_white_y),
                       QPointF(nclx.color_primary_red_x, nclx.color_primary_red_y),
                       QPointF(nclx.color_primary_green_x, nclx.color_primary_green_y),
                       QPointF(nclx.color_primary_blue_x, nclx.color_primary_blue_y), curve, gamma);
}

// The nclx description a libheif getter hands out, owned here.
template <typename Source, typename Getter>
QColorSpace fromNclx(const Source *source, Getter get)
{
    heif_color_profile_nclx *raw = nullptr;
    const heif_error got = get(source, &raw);
    const Owned<heif_color_profile_nclx> nclx(raw);
    return got.code == heif_error_Ok && nclx ? fromNclx(*nclx) : QColorSpace();
}

// The profile of the file's colour box (ICC or nclx), else the nclx the
// coded picture itself carries.
QColorSpace colourSpaceOf(const heif_image_handle *handle, const heif_image *image)
{
    switch (heif_image_handle_get_color_profile_type(handle)) {
    case heif_color_profile_type_prof:
    case heif_color_profile_type_rICC: {
        QByteArray icc(qsizetype(heif_image_handle_get_raw_color_profile_size(handle)), Qt::Uninitialized);
        if (heif_image_handle_get_raw_color_profile(handle, icc.data()).code != heif_error_Ok)
            return {};
        return QColorSpace::fromIccProfile(icc);
    }
    case heif_color_profile_type_nclx: return fromNclx(handle, heif_image_handle_get_nclx_color_profile);
    default: return fromNclx(image, heif_image_get_nclx_color_profile);
    }
}

// The decoded interleaved rows, RGB or RGBA, into RGB32 or ARGB32.
QImage toQImage(const heif_image *decoded, bool alpha)
{
    const int width = heif_image_get_width(decoded, heif_channel_interleaved);
    const int height = heif_image_get_height(decoded, heif_channel_interleaved);
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    if (!plane || width <= 0 || height <= 0)
        return {};
    QImage image = ImageMemory::allocate({width, height}, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return image;
    const int pixelBytes = alpha ? 4 : 3;
    for (int y = 0; y < height; ++y) {
        const uint8_t *in = plane + qsizetype(y) * stride;
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x, in += pixelBytes)
            out[x] = qRgba(in[0], in[1], in[2], alpha ? in[3] : 255);
    }
    return image;
}

}  // namespace

bool HeifDecoder::recognises(QByteArrayView head) const { return isoBrand(head) == m_brand; }

DecodedPicture HeifDecoder::decode(const QByteArray &bytes, const DecodeRequest &request) const
{
    const qint64 byteLimit = request.byteLimit;
    const Owned<heif_context> context(heif_context_alloc());
    heif_error error =
        heif_context_read_from_memory_without_copy(context.get(), bytes.constData(), size_t(bytes.size()), nullptr);
    if (error.code != heif_error_Ok)
        return {{}, outcomeOf(error)};
    heif_image_handle *rawHandle = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &rawHandle);
    if (error.code != heif_error_Ok)
        return {{}, outcomeOf(error)};
    const Owned<heif_image_handle> handle(rawHandle);
    // The coded size and the shown one: both are allocated.
    if (!headerLimit::fits(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()),
                           byteLimit) ||
        !headerLimit::fits(heif_image_handle_get_ispe_width(handle.get()),
                           heif_image_handle_get_ispe_height(handle.get()), byteLimit))
        return {{}, Outcome::TooLarge};

    const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
    heif_image *rawImage = nullptr;
    error = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr);
    if (error.code != heif_error_Ok)
        return {{}, outcomeOf(error)};
    const Owned<heif_image> decoded(rawImage);
    QImage image = toQImage(decoded.get(), alpha);
    if (image.isNull())
        return {{}, Outcome::TooLarge};
    image.setColorSpace(colourSpaceOf(handle.get(), decoded.get()));
    return {std::move(image), Outcome::Decoded};
}
