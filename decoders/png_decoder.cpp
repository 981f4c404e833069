#include "decoders/png_decoder.h"

#include "base/header_limit.h"
#include "base/image_memory.h"
#include "decoders/exif_orientation.h"

#include <QColorSpace>
#include <QtEndian>
#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <png.h>
#include <vector>

namespace {

using Outcome = DecodedPicture::Outcome;

const QByteArrayView Signature("\x89PNG\r\n\x1A\n", 8);
// A chunk: its length and type, the data, a CRC.
constexpr qsizetype ChunkFrameBytes = 12;
// The IHDR chunk comes first: its width and height follow its type.
constexpr qsizetype IhdrTypeAt = 12, WidthAt = 16, HeightAt = 20, ColourTypeAt = 25, IhdrEnd = 33;
// The ancillary chunks (text, sPLT, unknown) libpng may hold at once: none
// is kept here, so this only bounds a chunk handling that changes later.
constexpr int ChunksCached = 16;

struct Chunk {
    qsizetype at;
    QByteArrayView type;
    qsizetype end;
};

// The whole chunks after the signature, up to the first that runs past the
// end of the file.
std::vector<Chunk> chunksOf(QByteArrayView png)
{
    std::vector<Chunk> chunks;
    for (qsizetype at = Signature.size(); at + ChunkFrameBytes <= png.size();) {
        const qint64 length = qFromBigEndian<quint32>(png.data() + at);
        if (length > png.size() - at - ChunkFrameBytes)
            break;
        chunks.push_back({at, png.sliced(at + 4, 4), at + ChunkFrameBytes + qsizetype(length)});
        at = chunks.back().end;
    }
    return chunks;
}

// A critical chunk (capital first letter) of a later kind than libpng
// reads: the file is sound, its picture not readable here.
bool hasUnknownCriticalChunk(QByteArrayView png)
{
    for (const Chunk &chunk : chunksOf(png)) {
        const bool letters = std::all_of(chunk.type.begin(), chunk.type.end(),
                                         [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
        if (letters && chunk.type[0] <= 'Z' && chunk.type != "IHDR" && chunk.type != "PLTE" && chunk.type != "IDAT" &&
            chunk.type != "IEND")
            return true;
    }
    return false;
}

// What libpng reads: the file, or for a colour file with a suggested
// palette the file without it. libpng forgets a tRNS key read before such a
// palette, though the key never depended on it.
class Source {
public:
    Source(const Source &) = delete;
    Source &operator=(const Source &) = delete;
    explicit Source(const QByteArray &png) : m_pieces{png}
    {
        const uchar colourType = png.size() >= IhdrEnd ? uchar(png[ColourTypeAt]) : 0;
        if (colourType != PNG_COLOR_TYPE_RGB && colourType != PNG_COLOR_TYPE_RGB_ALPHA)
            return;
        qsizetype kept = Signature.size();
        for (const Chunk &chunk : chunksOf(png)) {
            if (chunk.type == "IDAT")
                break;
            if (chunk.type == "PLTE") {
                m_head += png.sliced(kept, chunk.at - kept);
                kept = chunk.end;
            }
        }
        if (m_head.isEmpty())
            return;
        m_head.prepend(png.first(Signature.size()));
        m_pieces = {m_head, QByteArrayView(png).sliced(kept)};
    }

    static void read(png_structp png, png_bytep into, size_t count)
    {
        auto *source = static_cast<Source *>(png_get_io_ptr(png));
        if (!source->take(into, count))
            png_error(png, "the file ends early");
    }

private:
    bool take(png_bytep into, size_t count)
    {
        while (count > 0 && m_piece < m_pieces.size()) {
            const QByteArrayView piece = m_pieces[m_piece];
            const size_t part = std::min(count, size_t(piece.size() - m_at));
            std::memcpy(into, piece.data() + m_at, part);
            into += part, count -= part, m_at += qsizetype(part);
            if (m_at == piece.size())
                ++m_piece, m_at = 0;
        }
        return count == 0;
    }

    QByteArray m_head;
    std::vector<QByteArrayView> m_pieces;
    size_t m_piece = 0;
    qsizetype m_at = 0;
};

[[noreturn]] void leave(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignore(png_structp, png_const_charp) {}

// The picture and libpng's own memory: a raw row (up to 8 bytes a pixel)
// and the row before it, and the largest chunk it holds.
qint64 bytesNeeded(qint64 width, qint64 height)
{
    return width * height * 4 + 2 * (width * 8 + 1) + PngDecoder::ChunkBytes;
}

// One decode. libpng reports errors by a long jump back into run(), so
// everything that must outlive one is a member, and the functions run()
// calls hold nothing that needs destroying while they call libpng.
class PngRead {
public:
    PngRead(const QByteArray &bytes, const DecodeRequest &request) : m_bytes(bytes), m_source(bytes), m_request(request)
    {
        m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, leave, ignore);
        m_info = m_png ? png_create_info_struct(m_png) : nullptr;
    }
    ~PngRead()
    {
        m_prefault.reset();
        png_destroy_read_struct(&m_png, &m_info, nullptr);
    }
    PngRead(const PngRead &) = delete;
    PngRead &operator=(const PngRead &) = delete;

    DecodedPicture decode()
    {
        if (!m_info)
            return {{}, Outcome::TooLarge};
        if (!run()) {
            const Outcome outcome =
                m_outcome == Outcome::Corrupt && hasUnknownCriticalChunk(m_bytes) ? Outcome::Unsupported : m_outcome;
            return {{}, outcome};
        }
        m_prefault.reset();
        DecodedPicture decoded{std::move(m_image), Outcome::Decoded, m_upright};
        decoded.image.setColorSpace(m_colourSpace);
        return decoded;
    }

private:
    bool run()
    {
        if (setjmp(png_jmpbuf(m_png)))
            return false;
        limitLibpng();
        png_read_info(m_png, m_info);
        if (!allocate())
            return false;
        readMetadata();
        if (!readRows())
            return false;
        png_read_end(m_png, nullptr);
        return true;
    }

    void limitLibpng()
    {
        png_set_read_fn(m_png, &m_source, Source::read);
        png_set_user_limits(m_png, headerLimit::MaxSide, headerLimit::MaxSide);
        png_set_chunk_cache_max(m_png, ChunksCached);
        png_set_chunk_malloc_max(m_png, PngDecoder::ChunkBytes);
        // Every ancillary chunk is skipped but the transparency, the profile
        // and the orientation.
        png_set_keep_unknown_chunks(m_png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
        static const png_byte used[] = "iCCP\0eXIf";
        png_set_keep_unknown_chunks(m_png, PNG_HANDLE_CHUNK_AS_DEFAULT, used, 2);
    }

    // Sets libpng's transformations to write the picture's own pixel format
    // and makes the picture.
    bool allocate()
    {
        const int colourType = png_get_color_type(m_png, m_info);
        const bool grey = (colourType & PNG_COLOR_MASK_COLOR) == 0;
        int keys = 0;
        const bool alpha =
            (colourType & PNG_COLOR_MASK_ALPHA) || (png_get_tRNS(m_png, m_info, nullptr, &keys, nullptr) && keys > 0);
        png_set_expand(m_png);  // palettes, grey under 8 bits and tRNS
        if (png_get_bit_depth(m_png, m_info) == 16)
            png_set_scale_16(m_png);
        if (grey && alpha)
            png_set_gray_to_rgb(m_png);
        if (!grey || alpha)
            setArgbOrder(alpha);
        m_passes = png_set_interlace_handling(m_png);
        png_read_update_info(m_png, m_info);

        const int width = int(png_get_image_width(m_png, m_info));
        const int height = int(png_get_image_height(m_png, m_info));
        const int pixelBytes = grey && !alpha ? 1 : 4;
        // What libpng will write into each row must be the row.
        if (png_get_channels(m_png, m_info) != pixelBytes ||
            png_get_rowbytes(m_png, m_info) != size_t(width) * pixelBytes)
            return false;
        const QImage::Format format = pixelBytes == 1 ? QImage::Format_Grayscale8
                                      : alpha         ? QImage::Format_ARGB32
                                                      : QImage::Format_RGB32;
        m_image = ImageMemory::allocate({width, height}, format);
        if (m_image.isNull()) {
            m_outcome = Outcome::TooLarge;
            return false;
        }
        using Order = ImageMemory::Prefault::Order;
        m_prefault = std::make_unique<ImageMemory::Prefault>(m_image, m_passes > 1 ? Order::Scattered : Order::TopDown);
        return true;
    }

    // QImage's 32-bit pixels are words 0xAARRGGBB in the machine's order.
    void setArgbOrder(bool alpha)
    {
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            png_set_bgr(m_png);
            if (!alpha)
                png_set_filler(m_png, 0xFF, PNG_FILLER_AFTER);
        } else if (alpha) {
            png_set_swap_alpha(m_png);
        } else {
            png_set_filler(m_png, 0xFF, PNG_FILLER_BEFORE);
        }
    }

    void readMetadata()
    {
        png_charp name = nullptr;
        int compression = 0;
        png_bytep profile = nullptr;
        png_uint_32 profileBytes = 0;
        if (png_get_iCCP(m_png, m_info, &name, &compression, &profile, &profileBytes))
            m_colourSpace = QColorSpace::fromIccProfile(
                QByteArray::fromRawData(reinterpret_cast<const char *>(profile), qsizetype(profileBytes)));
        png_bytep exif = nullptr;
        png_uint_32 exifBytes = 0;
        if (png_get_eXIf_1(m_png, m_info, &exifBytes, &exif))
            m_upright =
                ExifOrientation::fromExif(QByteArrayView(reinterpret_cast<const char *>(exif), qsizetype(exifBytes)));
    }

    // Each pass of an interlaced file fills in more of every row.
    bool readRows()
    {
        uchar *const bits = m_image.bits();
        const qsizetype stride = m_image.bytesPerLine();
        const int height = m_image.height();
        for (int pass = 0; pass < m_passes; ++pass) {
            for (int y = 0; y < height; ++y) {
                if (m_request.isCancelled())
                    return false;
                png_read_row(m_png, bits + y * stride, nullptr);
                if (m_passes == 1)
                    m_prefault->filled(y + 1);
            }
        }
        return true;
    }

    const QByteArray &m_bytes;
    Source m_source;
    const DecodeRequest &m_request;
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    int m_passes = 1;
    Outcome m_outcome = Outcome::Corrupt;
    QImage m_image;
    std::unique_ptr<ImageMemory::Prefault> m_prefault;  // of m_image
    QColorSpace m_colourSpace;
    QImageIOHandler::Transformations m_upright = QImageIOHandler::TransformationNone;
};

}  // namespace

bool PngDecoder::recognises(QByteArrayView head) const { return head.startsWith(Signature); }

DecodedPicture PngDecoder::decode(const QByteArray &bytes, const DecodeRequest &request) const
{
    // The size is read before libpng is: a size it would refuse as over
    // its limits is too large, not damaged.
    if (bytes.size() >= IhdrEnd && QByteArrayView(bytes).sliced(IhdrTypeAt, 4) == "IHDR") {
        const qint64 width = qFromBigEndian<quint32>(bytes.constData() + WidthAt);
        const qint64 height = qFromBigEndian<quint32>(bytes.constData() + HeightAt);
        const bool valid = width > 0 && height > 0 && width <= PNG_UINT_31_MAX && height <= PNG_UINT_31_MAX;
        if (valid && (!headerLimit::fits(width, height) || bytesNeeded(width, height) > request.byteLimit))
            return {{}, Outcome::TooLarge};
    }
    return PngRead(bytes, request).decode();
}
