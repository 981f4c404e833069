/*
 * Decodes the first frame of an in-memory WebP file into a 32-bit canvas. The entry point demuxes
 * the container, then the frame's header is read and the memory bound tested before the canvas is
 * allocated. The frame's bitstream is decoded directly into its rectangle of that canvas, with no
 * buffer between. Colour profile and orientation are read only once the pixels are complete, and a
 * failure on the way returns an empty image with its outcome.
 */
#include "decoders/webp_decoder.h"

#include "base/header_limit.h"
#include "base/image_memory.h"
#include "decoders/exif_orientation.h"

#include <QColorSpace>
#include <QRect>
#include <memory>
#include <webp/decode.h>
#include <webp/demux.h>

namespace {

using Outcome = DecodedPicture::Outcome;

constexpr qsizetype LossyPieceBytes = qsizetype(32) << 10;
// The floor applies to lossless data below 2 MiB, where a 32nd would be less than 64 KiB.
constexpr qsizetype LeastLosslessPieceBytes = qsizetype(64) << 10;
constexpr int LosslessPieces = 32;
constexpr qint64 RowBytesPerColumn = 512;

// QImage's 32-bit pixels are words 0xAARRGGBB in the machine's order.
constexpr WEBP_CSP_MODE ArgbMode = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? MODE_BGRA : MODE_ARGB;

// Cut-short data falls under the default too, so a frame whose header is incomplete counts as
// damaged.
Outcome outcomeOf(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return Outcome::TooLarge;
    case VP8_STATUS_UNSUPPORTED_FEATURE: return Outcome::Unsupported;
    default: return Outcome::Corrupt;
    }
}

struct Release {
    void operator()(WebPDemuxer *demux) const { WebPDemuxDelete(demux); }
    void operator()(WebPIDecoder *decoder) const { WebPIDelete(decoder); }
};
template <typename T>
using Owned = std::unique_ptr<T, Release>;

// libwebp's own memory for a frame, bytes, at most.
qint64 libwebpBytes(qint64 width, qint64 height, bool lossless, bool alpha)
{
    // Sides are rounded up to whole blocks of 4: a 1000 x 1000 frame gives 3 * 250 * 250 * 4 =
    // 750000 bytes.
    const qint64 subImages = 3 * ((width + 3) / 4) * ((height + 3) / 4) * 4;
    const qint64 alphaPlane = alpha && !lossless ? width * height : 0;
    return RowBytesPerColumn * width + (lossless || alpha ? subImages : 0) + alphaPlane;
}

// A chunk of the container, or nothing.
QByteArray chunk(const WebPDemuxer *demux, const char *fourcc)
{
    WebPChunkIterator found;
    if (!WebPDemuxGetChunk(demux, fourcc, 1, &found))
        return {};
    // A deep copy, made before the iterator that lent the bytes is released.
    QByteArray bytes(reinterpret_cast<const char *>(found.chunk.bytes), qsizetype(found.chunk.size));
    WebPDemuxReleaseChunkIterator(&found);
    return bytes;
}

// The frame's bitstream fed to the incremental decoder a piece at a time,
// into its place on the canvas.
Outcome decodeFrame(const WebPData &frame, bool lossless, QImage &canvas, QRect place, const DecodeRequest &request)
{
    const qsizetype stride = canvas.bytesPerLine();
    uchar *const start = canvas.bits() + place.y() * stride + place.x() * 4;
    // The last row counts only to the frame's right edge. A frame 50 wide and 20 high with a
    // stride of 400 gives 400 * 19 + 200 = 7800 bytes; whole strides would run past the canvas
    // when an indented frame touches its bottom.
    const size_t size = size_t(stride) * (place.height() - 1) + size_t(place.width()) * 4;
    const Owned<WebPIDecoder> decoder(WebPINewRGB(ArgbMode, start, size, int(stride)));
    if (!decoder)
        return Outcome::TooLarge;
    const qsizetype total = qsizetype(frame.size);
    const qsizetype piece = lossless ? std::max(LeastLosslessPieceBytes, total / LosslessPieces + 1) : LossyPieceBytes;
    ImageMemory::Prefault prefault(canvas);
    prefault.filled(place.y());
    for (qsizetype given = 0; given < total;) {
        if (request.isCancelled())
            return Outcome::Corrupt;
        // WebPIUpdate takes the data from its start each time, so the size grows: 70000 lossy
        // bytes are given as 32768, 65536, then 70000.
        given = std::min(total, given + piece);
        const VP8StatusCode status = WebPIUpdate(decoder.get(), frame.bytes, size_t(given));
        if (status == VP8_STATUS_OK)
            return Outcome::Decoded;
        if (status != VP8_STATUS_SUSPENDED)
            return outcomeOf(status);
        int rows = 0;
        // The decoder counts rows within the frame, hence the offset; it returns null until it has
        // some.
        if (WebPIDecGetRGB(decoder.get(), &rows, nullptr, nullptr, nullptr))
            prefault.filled(place.y() + rows);
    }
    return Outcome::Corrupt;  // the data ends before the picture
}

DecodedPicture decodeDemuxed(const WebPDemuxer *demux, const DecodeRequest &request)
{
    const qint64 width = WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH);
    const qint64 height = WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT);
    WebPIterator frame;
    // Frames count from 1; 0 would ask for the last one.
    if (!WebPDemuxGetFrame(demux, 1, &frame))
        return {{}, Outcome::Corrupt};
    WebPBitstreamFeatures features;
    const VP8StatusCode parsed = WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &features);
    const QRect place(frame.x_offset, frame.y_offset, frame.width, frame.height);
    // Only the pointer and size are kept; the bytes lie in the caller's file, so they outlive the
    // iterator, released before any early return.
    const WebPData data = frame.fragment;
    WebPDemuxReleaseIterator(&frame);
    if (parsed != VP8_STATUS_OK)
        return {{}, outcomeOf(parsed)};
    const bool lossless = features.format == 2;
    if (!headerLimit::fits(width, height) ||
        width * height * 4 + libwebpBytes(place.width(), place.height(), lossless, features.has_alpha) >
            request.byteLimit)
        return {{}, Outcome::TooLarge};

    // Where the frame leaves the canvas bare, the canvas is transparent.
    const bool alpha = features.has_alpha || place != QRect(0, 0, int(width), int(height));
    QImage canvas =
        ImageMemory::allocate(QSize(int(width), int(height)), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (canvas.isNull())
        return {{}, Outcome::TooLarge};
    const Outcome outcome = decodeFrame(data, lossless, canvas, place, request);
    if (outcome != Outcome::Decoded)
        return {{}, outcome};
    // This tags the canvas with the profile and converts no pixel.
    if (const QByteArray icc = chunk(demux, "ICCP"); !icc.isEmpty())
        canvas.setColorSpace(QColorSpace::fromIccProfile(icc));
    return {std::move(canvas), Outcome::Decoded, ExifOrientation::fromExif(chunk(demux, "EXIF"))};
}

}  // namespace

bool WebPDecoder::recognises(QByteArrayView head) const
{
    // The length test comes first because sliced needs all 12 bytes; bytes 4 to 7, the RIFF size,
    // are not looked at.
    return head.size() >= 12 && head.startsWith("RIFF") && head.sliced(8, 4) == "WEBP";
}

DecodedPicture WebPDecoder::decode(const QByteArray &bytes, const DecodeRequest &request) const
{
    const WebPData data{reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())};
    // A file shorter than its RIFF header says is not demuxed: cut.
    const Owned<WebPDemuxer> demux(WebPDemux(&data));
    if (!demux)
        return {{}, Outcome::Corrupt};
    return decodeDemuxed(demux.get(), request);
}
