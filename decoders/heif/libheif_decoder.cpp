#include "decoders/heif/libheif_decoder.h"

#include "base/header_limit.h"
#include "base/image_memory.h"
#include "decoders/heif/hdr_tone_map.h"
#include "decoders/heif/heif_cost.h"
#include "decoders/heif/heif_items.h"
#include "decoders/heif/hevc_plugin.h"
#include "decoders/heif_decoder.h"
#include "decoders/parallel_rows.h"

#include <QColorSpace>
#include <QPainter>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <libheif/heif.h>
#include <memory>
#include <optional>
#include <thread>

namespace {

using Outcome = DecodedPicture::Outcome;

struct Release {
    void operator()(heif_context *context) const { heif_context_free(context); }
    void operator()(heif_image_handle *handle) const { heif_image_handle_release(handle); }
    void operator()(heif_image *image) const { heif_image_release(image); }
    void operator()(heif_color_profile_nclx *nclx) const { heif_nclx_color_profile_free(nclx); }
    void operator()(heif_decoding_options *options) const { heif_decoding_options_free(options); }
};
template <typename T>
using Owned = std::unique_ptr<T, Release>;

Outcome outcomeOf(heif_error error)
{
    switch (error.code) {
    case heif_error_Unsupported_filetype:
    case heif_error_Unsupported_feature: return Outcome::Unsupported;
    case heif_error_Memory_allocation_error: return Outcome::TooLarge;
    default: return Outcome::Corrupt;
    }
}

// An nclx field as the number the file holds: libheif copies any number
// into its enum fields, and reading one outside the enum's range is not
// defined.
template <typename Field>
int numberOf(const Field &field)
{
    static_assert(sizeof(Field) == sizeof(int));
    int number = 0;
    std::memcpy(&number, &field, sizeof number);
    return number;
}

bool isHdr(int curve)
{
    return curve == heif_transfer_characteristic_ITU_R_BT_2100_0_PQ ||
           curve == heif_transfer_characteristic_ITU_R_BT_2100_0_HLG;
}

// The colour space an nclx description names, when there is one to convert
// from: sRGB's own primaries with an sRGB-like curve need nothing, and
// pictures with an HDR curve (PQ, HLG) come tone mapped to sRGB.
QColorSpace fromNclx(const heif_color_profile_nclx &nclx)
{
    QColorSpace::TransferFunction curve = QColorSpace::TransferFunction::SRgb;
    float gamma = 0;
    switch (numberOf(nclx.transfer_characteristics)) {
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
    const int primaries = numberOf(nclx.color_primaries);
    const bool srgbPrimaries =
        primaries == heif_color_primaries_ITU_R_BT_709_5 || primaries == heif_color_primaries_unspecified;
    if (srgbPrimaries && curve == QColorSpace::TransferFunction::SRgb)
        return {};
    return QColorSpace(QPointF(nclx.color_primary_white_x, nclx.color_primary_white_y),
                       QPointF(nclx.color_primary_red_x, nclx.color_primary_red_y),
                       QPointF(nclx.color_primary_green_x, nclx.color_primary_green_y),
                       QPointF(nclx.color_primary_blue_x, nclx.color_primary_blue_y), curve, gamma);
}

// The nclx description a libheif getter hands out, owned here.
template <typename Source, typename Getter>
Owned<heif_color_profile_nclx> ownedNclx(const Source *source, Getter get)
{
    heif_color_profile_nclx *raw = nullptr;
    const heif_error got = get(source, &raw);
    Owned<heif_color_profile_nclx> nclx(raw);
    return got.code == heif_error_Ok ? std::move(nclx) : nullptr;
}

// The nclx of the file's colour box, else the one the coded picture
// carries, if either is there.
Owned<heif_color_profile_nclx> nclxOf(const heif_image_handle *handle, const heif_image *image)
{
    if (heif_image_handle_get_color_profile_type(handle) == heif_color_profile_type_nclx)
        return ownedNclx(handle, heif_image_handle_get_nclx_color_profile);
    if (heif_image_handle_get_color_profile_type(handle) != heif_color_profile_type_not_present || !image)
        return nullptr;
    return ownedNclx(image, heif_image_get_nclx_color_profile);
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
    default: {
        const Owned<heif_color_profile_nclx> nclx = nclxOf(handle, image);
        return nclx ? fromNclx(*nclx) : QColorSpace();
    }
    }
}

// The file's bytes as libheif reads them: it reads each coded picture's
// data just before decoding it, so a read refused once the request is
// cancelled ends the decode at the next tile.
class CancellableReader {
public:
    CancellableReader(const QByteArray &bytes, const DecodeRequest &request) : m_bytes(bytes), m_request(request) {}

    static const heif_reader Functions;

private:
    static CancellableReader &of(void *self) { return *static_cast<CancellableReader *>(self); }

    QByteArrayView m_bytes;
    const DecodeRequest &m_request;
    qint64 m_position = 0;
};

const heif_reader CancellableReader::Functions = {
    1,
    [](void *self) -> int64_t { return of(self).m_position; },
    [](void *data, size_t size, void *self) -> int {
        CancellableReader &reader = of(self);
        if (reader.m_request.isCancelled() || size > size_t(reader.m_bytes.size() - reader.m_position))
            return 1;
        if (size == 0)
            return 0;  // libheif may ask for nothing, into no buffer
        std::memcpy(data, reader.m_bytes.constData() + reader.m_position, size);
        reader.m_position += qint64(size);
        return 0;
    },
    [](int64_t position, void *self) -> int {
        CancellableReader &reader = of(self);
        if (position < 0 || position > reader.m_bytes.size())
            return 1;
        reader.m_position = position;
        return 0;
    },
    [](int64_t size, void *self) -> heif_reader_grow_status {
        return size > of(self).m_bytes.size() ? heif_reader_grow_status_size_beyond_eof
                                              : heif_reader_grow_status_size_reached;
    },
};

int decodingThreads() { return int(std::max(std::thread::hardware_concurrency(), 1u)); }

// The file read by libheif within the limits it can hold itself, and its
// primary image.
struct Opened {
    Owned<heif_context> context;
    Owned<heif_image_handle> primary;
    heif_item_id primaryId = 0;
    Outcome failure = Outcome::Decoded;
};

Opened open(CancellableReader &reader)
{
    static const bool registered = heif_register_decoder_plugin(hevcPlugin::plugin()).code == heif_error_Ok;
    (void)registered;
    Opened opened;
    opened.context.reset(heif_context_alloc());
    heif_context_set_maximum_image_size_limit(opened.context.get(), int(headerLimit::MaxSide) + 1);
    heif_context_set_max_decoding_threads(opened.context.get(), decodingThreads());
    heif_error error =
        heif_context_read_from_reader(opened.context.get(), &CancellableReader::Functions, &reader, nullptr);
    heif_image_handle *primary = nullptr;
    if (error.code == heif_error_Ok)
        error = heif_context_get_primary_image_ID(opened.context.get(), &opened.primaryId);
    if (error.code == heif_error_Ok)
        error = heif_context_get_primary_image_handle(opened.context.get(), &primary);
    opened.primary.reset(primary);
    if (error.code != heif_error_Ok)
        opened.failure = outcomeOf(error);
    return opened;
}

// The alpha item of an image, told by its auxC box's type.
const HeifItems::Item *alphaOf(const HeifItems &items, quint32 id)
{
    const HeifItems::Item *item = items.item(id);
    if (!item)
        return nullptr;
    for (quint32 auxiliary : item->auxiliaries) {
        const HeifItems::Item *candidate = items.item(auxiliary);
        const std::optional<QByteArrayView> auxC = candidate ? HeifItems::property(*candidate, "auxC") : std::nullopt;
        if (!auxC || auxC->size() < 4)
            continue;
        const QByteArrayView urn = auxC->sliced(4);
        const qsizetype end = urn.indexOf('\0');
        const QByteArrayView type = end < 0 ? urn : urn.first(end);
        if (type == "urn:mpeg:mpegB:cicp:systems:auxiliary:alpha" || type == "urn:mpeg:hevc:2015:auxid:1" ||
            type == "urn:mpeg:avc:2015:auxid:1")
            return candidate;
    }
    return nullptr;
}

// How the decoded picture is laid out: 8-bit RGBA, made into the picture
// where it lies, or 16-bit samples, tone mapped or narrowed into a picture
// of its own.
enum class Samples { Narrow, Wide };

// Wide for a PQ or HLG curve, which is tone mapped from all the samples
// have (libheif widens 8-bit ones); and past 8 bits a sample, unless the
// colour box says the curve is another (without one, the coded picture's
// own description says, known only once it is decoded).
Samples samplesFor(const HeifItems::Item &item, const HeifCost &cost)
{
    const std::optional<QByteArrayView> colr = HeifItems::property(item, "colr");
    const bool nclx = colr && colr->size() >= 8 && colr->first(4) == "nclx";
    if (nclx && isHdr(qFromBigEndian<quint16>(colr->data() + 6)))
        return Samples::Wide;
    return cost.sampleBytes > 1 && !colr ? Samples::Wide : Samples::Narrow;
}

// Whether the decode of the primary image, its alpha and the picture made
// of them stays within the request's limit, the samples it takes, and
// whether its transformations are left to transformedAs(): libheif 1.15
// mirrors only 8-bit planes.
Outcome withinLimits(const HeifItems &items, const DecodeRequest &request, Samples &samples, bool &ownTransformations)
{
    const HeifItems::Item *primary = items.item(items.primary());
    if (!primary)
        return Outcome::Corrupt;
    const HeifCost cost = HeifCost::of(items, primary->id, decodingThreads());
    const HeifItems::Item *alphaItem = alphaOf(items, primary->id);
    const HeifCost alpha = alphaItem ? HeifCost::of(items, alphaItem->id, decodingThreads()) : HeifCost();
    if (cost.decoderStarts + alpha.decoderStarts > HeifCost::MaxDecoderStarts)
        return Outcome::TooLarge;
    if (cost.damaged || alpha.damaged)
        return Outcome::Corrupt;
    if (cost.unsupported)
        return Outcome::Unsupported;
    if (!headerLimit::fits(cost.size.width(), cost.size.height(), request.byteLimit))
        return Outcome::TooLarge;
    samples = samplesFor(*primary, cost);
    ownTransformations = cost.sampleBytes > 1 && HeifItems::property(*primary, "imir");
    // The interleaved picture libheif makes, then the picture made of wide
    // samples; a turn or a crop copies the planes once more.
    const qint64 pixels = qint64(cost.size.width()) * cost.size.height();
    const qint64 picture = samples == Samples::Narrow ? 4 : (alphaItem ? 8 : 6) + 4;
    const bool copied = HeifItems::property(*primary, "irot") || HeifItems::property(*primary, "clap");
    const qint64 bytes = cost.bytes + alpha.bytes + pixels * (picture + alpha.sampleBytes) +
                         (copied ? pixels * 3 * cost.sampleBytes : 0);
    return bytes <= request.byteLimit ? Outcome::Decoded : Outcome::TooLarge;
}

// The picture libheif decoded as RGBA, made RGB32 or ARGB32 where it lies
// and owning it.
QImage inPlace(Owned<heif_image> decoded, bool alpha, const DecodeRequest &request)
{
    const int width = heif_image_get_width(decoded.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(decoded.get(), heif_channel_interleaved);
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(decoded.get(), heif_channel_interleaved, &stride);
    if (!plane || width <= 0 || height <= 0 || stride % 4 != 0)
        return {};
    std::atomic_bool stopped = false;
    parallelRows(height, [&](int first, int end) {
        for (int y = first; y < end && !stopped; ++y) {
            stopped = request.isCancelled();
            uint8_t *row = plane + qsizetype(y) * stride;
            for (int x = 0; x < width; ++x) {
                const uint8_t *in = row + 4 * x;
                const QRgb pixel = qRgba(in[0], in[1], in[2], alpha ? in[3] : 255);
                std::memcpy(row + 4 * x, &pixel, 4);
            }
        }
    });
    if (stopped)
        return {};
    heif_image *owner = decoded.release();
    return QImage(
        plane, width, height, stride, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32,
        [](void *image) { heif_image_release(static_cast<heif_image *>(image)); }, owner);
}

// 16-bit samples of an SDR picture, rounded to 8 bits.
QImage narrowed(const quint16 *samples, qsizetype stride, QSize size, int bits, bool alpha,
                const DecodeRequest &request)
{
    QImage image = ImageMemory::allocate(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return image;
    const int top = (1 << bits) - 1, channels = alpha ? 4 : 3;
    const auto eight = [top](quint16 v) { return int((std::min<int>(v, top) * 255 + top / 2) / top); };
    // Taken once: bits() may detach, which no two threads may do at once.
    uchar *const pixels = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    std::atomic_bool stopped = false;
    parallelRows(size.height(), [&](int first, int end) {
        for (int y = first; y < end && !stopped; ++y) {
            stopped = request.isCancelled();
            const quint16 *in = samples + y * stride;
            auto *out = reinterpret_cast<QRgb *>(pixels + y * bytesPerLine);
            for (int x = 0; x < size.width(); ++x, in += channels)
                out[x] = qRgba(eight(in[0]), eight(in[1]), eight(in[2]), alpha ? eight(in[3]) : 255);
        }
    });
    return stopped ? QImage() : image;
}

// The primaries of an HDR picture. Where the box leaves them unspecified
// libheif gives each as 0, 0, which has no light at all and turned every
// pixel into NaN: they are BT.2100's, those of every PQ and HLG picture.
HdrToneMap::Primaries primariesOf(const heif_color_profile_nclx &nclx)
{
    const HdrToneMap::Primaries given{{nclx.color_primary_red_x, nclx.color_primary_red_y},
                                      {nclx.color_primary_green_x, nclx.color_primary_green_y},
                                      {nclx.color_primary_blue_x, nclx.color_primary_blue_y},
                                      {nclx.color_primary_white_x, nclx.color_primary_white_y}};
    for (const QPointF &xy : {given.red, given.green, given.blue, given.white})
        if (!(xy.y() > 0))
            return {{0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}, {0.3127, 0.3290}};
    return given;
}

// The picture of 16-bit samples: tone mapped where its curve is PQ or HLG,
// else narrowed and given its colour space.
QImage fromWide(const heif_image_handle *handle, const heif_image *decoded, bool alpha, const DecodeRequest &request)
{
    const QSize size(heif_image_get_width(decoded, heif_channel_interleaved),
                     heif_image_get_height(decoded, heif_channel_interleaved));
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    const int bits = heif_image_get_bits_per_pixel_range(decoded, heif_channel_interleaved);
    if (!plane || size.isEmpty() || bits <= 8 || bits > 16)
        return {};
    const auto *samples = reinterpret_cast<const quint16 *>(plane);
    const Owned<heif_color_profile_nclx> nclx = nclxOf(handle, decoded);
    if (nclx && isHdr(numberOf(nclx->transfer_characteristics))) {
        const auto curve = numberOf(nclx->transfer_characteristics) == heif_transfer_characteristic_ITU_R_BT_2100_0_PQ
                               ? HdrToneMap::Curve::Pq
                               : HdrToneMap::Curve::Hlg;
        return HdrToneMap::toSrgb(samples, stride / 2, size, bits, alpha, curve, primariesOf(*nclx), request);
    }
    QImage image = narrowed(samples, stride / 2, size, bits, alpha, request);
    if (!image.isNull())
        image.setColorSpace(colourSpaceOf(handle, decoded));
    return image;
}

Owned<heif_image> decoded(const heif_image_handle *handle, heif_colorspace space, heif_chroma chroma, heif_error &error,
                          bool ignoreTransformations = false)
{
    const Owned<heif_decoding_options> options(heif_decoding_options_alloc());
    options->ignore_transformations = ignoreTransformations;
    options->convert_hdr_to_8bit = chroma == heif_chroma_interleaved_RGBA || chroma == heif_chroma_monochrome;
    heif_image *raw = nullptr;
    error = heif_decode_image(handle, &raw, space, chroma, options.get());
    return Owned<heif_image>(raw);
}

// The alpha of an alpha item libheif did not attach (one without an ispe
// box, as older encoders write them), laid into the picture's alpha where
// its size matches.
void applyDetachedAlpha(const Opened &opened, const HeifItems::Item &alphaItem, QImage &image)
{
    heif_image_handle *raw = nullptr;
    if (heif_image_handle_get_auxiliary_image_handle(opened.primary.get(), alphaItem.id, &raw).code != heif_error_Ok)
        return;
    const Owned<heif_image_handle> handle(raw);
    heif_error error;
    const Owned<heif_image> alpha = decoded(handle.get(), heif_colorspace_monochrome, heif_chroma_monochrome, error);
    if (!alpha || heif_image_get_width(alpha.get(), heif_channel_Y) != image.width() ||
        heif_image_get_height(alpha.get(), heif_channel_Y) != image.height())
        return;
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(alpha.get(), heif_channel_Y, &stride);
    if (!plane)
        return;
    image = std::move(image).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        const uint8_t *a = plane + qsizetype(y) * stride;
        for (int x = 0; x < image.width(); ++x)
            row[x] = (row[x] & 0x00FFFFFFu) | (QRgb(a[x]) << 24);
    }
}

// The picture of an image libheif decoded, with its colour space.
QImage pictureOf(const heif_image_handle *handle, Samples samples, const DecodeRequest &request, Outcome &outcome,
                 bool ignoreTransformations = false)
{
    const bool alpha = heif_image_handle_has_alpha_channel(handle);
    const heif_chroma chroma = samples == Samples::Narrow ? heif_chroma_interleaved_RGBA
                               : alpha                    ? heif_chroma_interleaved_RRGGBBAA_LE
                                                          : heif_chroma_interleaved_RRGGBB_LE;
    heif_error error;
    Owned<heif_image> image = decoded(handle, heif_colorspace_RGB, chroma, error, ignoreTransformations);
    if (error.code != heif_error_Ok || !image) {
        outcome = outcomeOf(error);
        return {};
    }
    QImage picture;
    if (samples == Samples::Wide) {
        picture = fromWide(handle, image.get(), alpha, request);
    } else {
        const QColorSpace space = colourSpaceOf(handle, image.get());
        picture = inPlace(std::move(image), alpha, request);
        picture.setColorSpace(space);
    }
    outcome = picture.isNull() ? Outcome::TooLarge : Outcome::Decoded;
    return picture;
}

// A fraction of two of a clap box's 32-bit fields.
double fractionAt(QByteArrayView clap, int field, bool isSigned)
{
    const quint32 numerator = qFromBigEndian<quint32>(clap.data() + 8 * field);
    const quint32 denominator = qFromBigEndian<quint32>(clap.data() + 8 * field + 4);
    return (isSigned ? double(qint32(numerator)) : double(numerator)) / std::max<quint32>(denominator, 1);
}

// The clean aperture of a picture this size, rounded as libheif rounds it.
QRect cleanAperture(QByteArrayView clap, QSize size)
{
    const double width = fractionAt(clap, 0, false), height = fractionAt(clap, 1, false);
    const double left = std::floor(fractionAt(clap, 2, true) + (size.width() - 1) / 2.0 - (width - 1) / 2);
    const double top = std::floor(fractionAt(clap, 3, true) + (size.height() - 1) / 2.0 - (height - 1) / 2 + 0.5);
    const double right = std::floor(width - 1 + left + 0.5), bottom = std::floor(height - 1 + top + 0.5);
    return QRect(QPoint(int(std::max(left, 0.0)), int(std::max(top, 0.0))),
                 QPoint(int(std::min(right, size.width() - 1.0)), int(std::min(bottom, size.height() - 1.0))));
}

// The picture with the item's rotations, mirrors and clean apertures
// applied in the order of its properties, as libheif applies them: irot
// turns anticlockwise, imir's lowest bit mirrors left to right, else top to
// bottom.
QImage transformedAs(QImage image, const HeifItems::Item &item)
{
    for (const HeifItems::Property &property : item.properties) {
        if (image.isNull())
            break;
        if (property.type == "irot" && !property.payload.isEmpty())
            image = image.transformed(QTransform().rotate(-90.0 * (property.payload[0] & 3)));
        else if (property.type == "imir" && !property.payload.isEmpty())
            image = image.mirrored(property.payload[0] & 1, !(property.payload[0] & 1));
        else if (property.type == "clap" && property.payload.size() >= 32)
            image = image.copy(cleanAperture(property.payload, image.size()));
    }
    return image;
}

}  // namespace

bool LibheifDecoder::recognises(QByteArrayView head) const
{
    return heif_check_filetype(reinterpret_cast<const uint8_t *>(head.data()),
                               int(std::min<qsizetype>(head.size(), 1 << 20))) == heif_filetype_yes_supported;
}

DecodedPicture LibheifDecoder::decode(const QByteArray &bytes, const DecodeRequest &request) const
{
    HeifItems::Refusal refusal;
    const std::optional<HeifItems> items = HeifItems::read(bytes, &refusal);
    if (!items)
        return {{}, refusal == HeifItems::Refusal::TooMany ? Outcome::TooLarge : Outcome::Corrupt};
    Samples samples = Samples::Narrow;
    bool ownTransformations = false;
    if (const Outcome limits = withinLimits(*items, request, samples, ownTransformations); limits != Outcome::Decoded)
        return {{}, limits};
    CancellableReader reader(bytes, request);
    const Opened opened = open(reader);
    if (opened.failure != Outcome::Decoded)
        return {{}, opened.failure};
    Outcome outcome = Outcome::Decoded;
    QImage image = pictureOf(opened.primary.get(), samples, request, outcome, ownTransformations);
    if (ownTransformations)
        image = transformedAs(std::move(image), *items->item(items->primary()));
    if (request.isCancelled() || outcome != Outcome::Decoded)
        return {{}, request.isCancelled() ? Outcome::Corrupt : outcome};
    const HeifItems::Item *alphaItem = alphaOf(*items, opened.primaryId);
    if (alphaItem && !heif_image_handle_has_alpha_channel(opened.primary.get()))
        applyDetachedAlpha(opened, *alphaItem, image);
    return {std::move(image), Outcome::Decoded};
}

std::optional<DecodedPart> LibheifDecoder::decodePart(const QByteArray &bytes, const DecodeRequest &request,
                                                      const PartFor &partFor, Rest rest) const
{
    if (rest != Rest::Left)
        return std::nullopt;
    const std::optional<HeifItems> items = HeifItems::read(bytes);
    const HeifItems::Item *primary = items ? items->item(items->primary()) : nullptr;
    if (!primary || primary->thumbnails.empty())
        return std::nullopt;
    CancellableReader reader(bytes, request);
    const Opened opened = open(reader);
    heif_item_id thumbnailId = 0;
    if (opened.failure != Outcome::Decoded ||
        heif_image_handle_get_list_of_thumbnail_IDs(opened.primary.get(), &thumbnailId, 1) != 1)
        return std::nullopt;
    // A look costs a coded picture or a few, small.
    const HeifCost cost = HeifCost::of(*items, thumbnailId, 1);
    if (cost.damaged || cost.decoderStarts > 16 || cost.size.width() > HeifDecoder::LargestThumbnail ||
        cost.size.height() > HeifDecoder::LargestThumbnail || cost.size.isEmpty())
        return std::nullopt;
    heif_image_handle *raw = nullptr;
    if (heif_image_handle_get_thumbnail(opened.primary.get(), thumbnailId, &raw).code != heif_error_Ok)
        return std::nullopt;
    const Owned<heif_image_handle> handle(raw);
    Outcome outcome = Outcome::Decoded;
    const QImage thumbnail = pictureOf(handle.get(), Samples::Narrow, request, outcome);
    const QSize size(heif_image_handle_get_width(opened.primary.get()),
                     heif_image_handle_get_height(opened.primary.get()));
    const QRect part = partFor(size).part & QRect(QPoint(0, 0), size);
    if (thumbnail.isNull() || part.isEmpty() || !headerLimit::fits(part.width(), part.height(), request.byteLimit))
        return std::nullopt;
    // The part's share of the thumbnail, drawn to the part's size.
    QImage look = ImageMemory::allocate(part.size(), thumbnail.format());
    if (look.isNull())
        return std::nullopt;
    const double sx = double(thumbnail.width()) / size.width(), sy = double(thumbnail.height()) / size.height();
    QPainter painter(&look);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRectF(QPointF(0, 0), part.size()), thumbnail,
                      QRectF(part.x() * sx, part.y() * sy, part.width() * sx, part.height() * sy));
    painter.end();
    look.setColorSpace(thumbnail.colorSpace());
    return DecodedPart{{std::move(look), Outcome::Decoded}, part.topLeft(), size};
}

// The module's one entry, named for the version so that a module of another
// build (a package upgraded under a running program) is refused at once.
extern "C" __attribute__((visibility("default"))) const PictureDecoder *TESSALY_HEIF_MODULE_ENTRY()
{
    static const LibheifDecoder decoder;
    return &decoder;
}
