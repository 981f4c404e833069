#include "decoders/bmp_decoder.h"

#include "base/header_limit.h"
#include "base/image_memory.h"

#include <QColorSpace>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using Outcome = DecodedPicture::Outcome;

enum Compression : quint32 {
    Rgb = 0,
    Rle8 = 1,
    Rle4 = 2,
    Bitfields = 3,
    Jpeg = 4,  // RLE24 in OS/2 files
    Png = 5,
    AlphaBitfields = 6,
};

constexpr qsizetype FileHeaderSize = 14;
constexpr int CoreHeaderSize = 12;  // OS/2 1.x: 16-bit sizes, 3-byte palette entries
constexpr int InfoHeaderSize = 40;
constexpr int Os2HeaderSize = 64;
constexpr int V5HeaderSize = 124;

// One colour channel of a packed pixel, rescaled from its mask's width to 8
// bits. Masks up to 16 bits wide go through a table.
class Channel {
public:
    Channel() = default;
    explicit Channel(quint32 mask) : m_mask(mask), m_shift(mask ? std::countr_zero(mask) : 0), m_max(mask >> m_shift)
    {
        if (m_max <= 0xFFFF)
            for (quint32 v = 0; v <= m_max; ++v)
                m_table.push_back(scale(v));
    }

    quint32 mask() const { return m_mask; }
    bool present() const { return m_mask != 0; }
    // A mask is one run of set bits.
    bool contiguous() const { return (m_max & (quint64(m_max) + 1)) == 0; }
    uchar operator()(quint32 pixel) const
    {
        const quint32 v = (pixel & m_mask) >> m_shift;
        return m_table.empty() ? scale(v) : m_table[v];
    }

private:
    uchar scale(quint32 v) const { return m_max ? uchar((quint64(v) * 255 + m_max / 2) / m_max) : 0; }

    quint32 m_mask = 0;
    int m_shift = 0;
    quint32 m_max = 0;
    std::vector<uchar> m_table;
};

struct Header {
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bitsPerPixel = 0;
    quint32 compression = Rgb;
    quint32 coloursUsed = 0;
    bool os2 = false;
    int paletteEntryBytes = 4;
    qsizetype paletteAt = 0;
    qsizetype pixelsAt = 0;
    Channel red, green, blue, alpha;
};

class Reader {
public:
    explicit Reader(const QByteArray &file) : m_file(file) {}
    qsizetype size() const { return m_file.size(); }
    bool has(qsizetype at, qsizetype count) const { return at >= 0 && count >= 0 && at <= size() - count; }
    const uchar *at(qsizetype offset) const { return reinterpret_cast<const uchar *>(m_file.constData()) + offset; }
    quint16 u16(qsizetype offset) const { return qFromLittleEndian<quint16>(at(offset)); }
    quint32 u32(qsizetype offset) const { return qFromLittleEndian<quint32>(at(offset)); }
    qint32 i32(qsizetype offset) const { return qFromLittleEndian<qint32>(at(offset)); }

private:
    const QByteArray &m_file;
};

bool knownHeaderSize(quint32 size)
{
    return size == CoreHeaderSize || (size >= 16 && size <= Os2HeaderSize) || size == 108 || size >= V5HeaderSize;
}

// Reads the three (four) masks of a BITFIELDS file, or the defaults of
// 16- and 32-bit pixels.
std::optional<Outcome> readMasks(const Reader &r, quint32 headerSize, Header &h)
{
    quint32 masks[4] = {};
    if (h.compression == Bitfields || h.compression == AlphaBitfields) {
        const int count = h.compression == AlphaBitfields || headerSize >= 56 ? 4 : 3;
        const qsizetype at = FileHeaderSize + InfoHeaderSize;
        if (!r.has(at, 4 * count))
            return Outcome::Corrupt;
        for (int i = 0; i < count; ++i)
            masks[i] = r.u32(at + 4 * i);
        if (headerSize == InfoHeaderSize)
            h.paletteAt += 4 * count;  // the masks follow the header
    } else if (h.bitsPerPixel == 16) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else if (h.bitsPerPixel == 32) {
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    }
    h.red = Channel(masks[0]), h.green = Channel(masks[1]), h.blue = Channel(masks[2]), h.alpha = Channel(masks[3]);
    for (const Channel *c : {&h.red, &h.green, &h.blue, &h.alpha})
        if (!c->contiguous())
            return Outcome::Corrupt;
    return std::nullopt;
}

std::optional<Outcome> checkCompression(const Header &h)
{
    switch (h.compression) {
    case Rgb: return std::nullopt;
    case Rle8: return h.bitsPerPixel == 8 ? std::nullopt : std::optional(Outcome::Corrupt);
    case Rle4: return h.bitsPerPixel == 4 ? std::nullopt : std::optional(Outcome::Corrupt);
    case Bitfields:
        if (h.os2)
            return Outcome::Unsupported;  // Huffman 1D
        [[fallthrough]];
    case AlphaBitfields:
        return h.bitsPerPixel == 16 || h.bitsPerPixel == 32 ? std::nullopt : std::optional(Outcome::Corrupt);
    case Jpeg:
    case Png:
    case 11:
    case 12:
    case 13: return Outcome::Unsupported;  // CMYK, CMYK RLE8 and RLE4
    default: return Outcome::Corrupt;
    }
}

// An embedded JPEG or PNG has no bit count of its own, so the compression
// is looked at first.
std::optional<Outcome> checkKind(const Header &h)
{
    if (const auto refused = checkCompression(h); refused || h.compression != Rgb)
        return refused;
    switch (h.bitsPerPixel) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: return std::nullopt;
    case 64: return Outcome::Unsupported;
    default: return Outcome::Corrupt;
    }
}

std::optional<Outcome> readHeader(const Reader &r, Header &h)
{
    if (!r.has(0, FileHeaderSize + 4) || r.u16(0) != 0x4D42)  // "BM"
        return Outcome::Corrupt;
    h.pixelsAt = r.u32(10);
    const quint32 headerSize = r.u32(FileHeaderSize);
    if (!knownHeaderSize(headerSize) || !r.has(FileHeaderSize, headerSize))
        return Outcome::Corrupt;
    qint64 height = 0;
    int planes = 0;
    if (headerSize == CoreHeaderSize) {
        h.width = r.u16(18), height = r.u16(20), planes = r.u16(22), h.bitsPerPixel = r.u16(24);
        h.paletteEntryBytes = 3;
    } else {
        h.width = r.i32(18), height = r.i32(22), planes = r.u16(26), h.bitsPerPixel = r.u16(28);
        h.compression = headerSize >= 20 ? r.u32(30) : Rgb;
        h.coloursUsed = headerSize >= 36 ? r.u32(46) : 0;
        h.os2 = headerSize < InfoHeaderSize || headerSize == Os2HeaderSize;
    }
    h.topDown = height < 0;
    height = std::abs(height);
    if (planes != 1 || h.width <= 0 || height <= 0 || height > INT_MAX)
        return Outcome::Corrupt;
    h.height = int(height);
    h.paletteAt = FileHeaderSize + headerSize;
    if (const auto refused = checkKind(h))
        return refused;
    if (h.topDown && (h.compression == Rle8 || h.compression == Rle4))
        return Outcome::Corrupt;
    return readMasks(r, headerSize, h);
}

// The palette as opaque colours; its length is what the header claims,
// no more than the bits can index, and no more than lies before the pixels.
std::optional<std::vector<QRgb>> readPalette(const Reader &r, const Header &h)
{
    std::vector<QRgb> palette;
    if (h.bitsPerPixel > 8)
        return palette;
    if (h.pixelsAt < h.paletteAt || h.pixelsAt > r.size())
        return std::nullopt;
    const qsizetype room = (h.pixelsAt - h.paletteAt) / h.paletteEntryBytes;
    qsizetype count = h.coloursUsed && h.coloursUsed < (1u << h.bitsPerPixel) ? h.coloursUsed : 1 << h.bitsPerPixel;
    count = std::min(count, room);
    for (qsizetype i = 0; i < count; ++i) {
        const uchar *p = r.at(h.paletteAt + i * h.paletteEntryBytes);
        palette.push_back(qRgb(p[2], p[1], p[0]));
    }
    return palette;
}

struct Canvas {
    const Header &header;
    const std::vector<QRgb> &palette;
    QImage &image;
    ImageMemory::Prefault &prefault;  // told of each stored row once it is done

    // Stored row y as the picture's row: bottom-up unless told otherwise.
    QRgb *row(int y) const
    {
        return reinterpret_cast<QRgb *>(image.scanLine(header.topDown ? y : header.height - 1 - y));
    }
};

QRgb packed(const Header &h, quint32 p)
{
    const uchar a = h.alpha.present() ? h.alpha(p) : 255;
    return qRgba(h.red(p), h.green(p), h.blue(p), a);
}

bool readIndexedRow(const Canvas &c, const uchar *in, QRgb *out)
{
    const int bits = c.header.bitsPerPixel;
    const int mask = (1 << bits) - 1;
    const size_t count = c.palette.size();
    for (int x = 0; x < c.header.width; ++x) {
        const int bit = x * bits;
        const size_t index = (in[bit >> 3] >> (8 - bits - (bit & 7))) & mask;
        if (index >= count)
            return false;
        out[x] = c.palette[index];
    }
    return true;
}

void readPackedRow(const Header &h, const uchar *in, QRgb *out)
{
    if (h.bitsPerPixel == 16) {
        for (int x = 0; x < h.width; ++x)
            out[x] = packed(h, qFromLittleEndian<quint16>(in + 2 * x));
        return;
    }
    for (int x = 0; x < h.width; ++x)
        out[x] = packed(h, qFromLittleEndian<quint32>(in + 4 * x));
}

bool readRow(const Canvas &c, const uchar *in, QRgb *out)
{
    const Header &h = c.header;
    if (h.bitsPerPixel <= 8)
        return readIndexedRow(c, in, out);
    if (h.bitsPerPixel == 24) {
        for (int x = 0; x < h.width; ++x, in += 3)
            out[x] = qRgb(in[2], in[1], in[0]);
    } else if (h.bitsPerPixel == 32 && !h.alpha.present() && h.red.mask() == 0xFF0000 && h.green.mask() == 0xFF00 &&
               h.blue.mask() == 0xFF) {
        // The common 8-8-8 layout is RGB32's own.
        for (int x = 0; x < h.width; ++x)
            out[x] = qFromLittleEndian<quint32>(in + 4 * x) | 0xFF000000u;
    } else {
        readPackedRow(h, in, out);
    }
    return true;
}

qsizetype strideOf(const Header &h) { return (qsizetype(h.width) * h.bitsPerPixel + 31) / 32 * 4; }

// Whether the file holds every row the header promises (the last row's
// padding may be left out): known before any memory is taken for them.
bool holdsEveryRow(const Reader &r, const Header &h)
{
    const qsizetype needed = strideOf(h) * (h.height - 1) + (qsizetype(h.width) * h.bitsPerPixel + 7) / 8;
    return h.pixelsAt >= h.paletteAt && r.has(h.pixelsAt, needed);
}

Outcome readUncompressed(const Reader &r, const Canvas &c)
{
    const Header &h = c.header;
    const qsizetype stride = strideOf(h);
    for (int y = 0; y < h.height; ++y) {
        if (!readRow(c, r.at(h.pixelsAt + y * stride), c.row(y)))
            return Outcome::Corrupt;
        c.prefault.filled(y + 1);
    }
    return Outcome::Decoded;
}

// RLE8 and RLE4: pairs of count and value, escapes for the end of a row,
// the end of the picture, a jump and a run of literal pixels. Pixels the
// data never reaches stay transparent.
class RleReader {
public:
    RleReader(const Reader &r, const Canvas &c)
        : m_r(r), m_c(c), m_at(c.header.pixelsAt), m_four(c.header.bitsPerPixel == 4)
    {
    }

    Outcome read()
    {
        if (m_c.header.pixelsAt < m_c.header.paletteAt)
            return Outcome::Corrupt;
        while (m_r.has(m_at, 2)) {
            const uchar count = *m_r.at(m_at), value = *m_r.at(m_at + 1);
            m_at += 2;
            bool ok = true;
            if (count > 0)
                ok = run(count, value);
            else if (value == 0)
                m_x = 0, ++m_y;
            else if (value == 1)
                return Outcome::Decoded;
            else if (value == 2)
                ok = jump();
            else
                ok = literal(value);
            if (!ok)
                return Outcome::Corrupt;
            m_c.prefault.filled(m_y);
        }
        return Outcome::Corrupt;  // no end-of-picture escape
    }

private:
    // A run or literal may reach past the row's end: some writers pad the
    // runs of an odd width to an even one. What lies past the end is not
    // shown, as other readers do; a run below the last row is damage.
    int shown(int count) const { return m_y < m_c.header.height ? std::clamp(m_c.header.width - m_x, 0, count) : -1; }

    bool put(int index)
    {
        if (size_t(index) >= m_c.palette.size())
            return false;
        m_c.row(m_y)[m_x++] = m_c.palette[size_t(index)];
        return true;
    }

    bool run(int count, uchar value)
    {
        const int visible = shown(count);
        if (visible < 0)
            return false;
        for (int i = 0; i < visible; ++i)
            if (!put(m_four ? (i % 2 ? value & 0xF : value >> 4) : value))
                return false;
        return true;
    }

    bool jump()
    {
        if (!m_r.has(m_at, 2))
            return false;
        m_x += *m_r.at(m_at), m_y += *m_r.at(m_at + 1);
        m_at += 2;
        return m_x <= m_c.header.width && m_y <= m_c.header.height;
    }

    bool literal(int count)
    {
        const qsizetype bytes = m_four ? (count + 1) / 2 : count;
        const int visible = shown(count);
        if (visible < 0 || !m_r.has(m_at, bytes))
            return false;
        const uchar *in = m_r.at(m_at);
        for (int i = 0; i < visible; ++i)
            if (!put(m_four ? (i % 2 ? in[i / 2] & 0xF : in[i / 2] >> 4) : in[i]))
                return false;
        m_at += (bytes + 1) & ~qsizetype(1);  // padded to 16 bits
        return true;
    }

    const Reader &m_r;
    const Canvas &m_c;
    qsizetype m_at;
    bool m_four;
    int m_x = 0;
    int m_y = 0;
};

// A V5 header may carry an ICC profile of its own, placed from the header's
// start; the loader converts such a picture to sRGB.
QColorSpace embeddedProfile(const Reader &r)
{
    constexpr quint32 Embedded = 0x4D424544;  // "MBED"
    const quint32 headerSize = r.u32(FileHeaderSize);
    if (headerSize < V5HeaderSize || r.u32(FileHeaderSize + 56) != Embedded)
        return {};
    const qsizetype at = FileHeaderSize + qsizetype(r.u32(FileHeaderSize + 112));
    const qsizetype size = r.u32(FileHeaderSize + 116);
    if (!r.has(at, size))
        return {};
    return QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char *>(r.at(at)), size));
}

}  // namespace

bool BmpDecoder::recognises(QByteArrayView head) const { return head.startsWith("BM"); }

DecodedPicture BmpDecoder::decode(const QByteArray &bytes, const DecodeRequest &request) const
{
    const Reader reader(bytes);
    Header header;
    if (const auto refused = readHeader(reader, header))
        return {{}, *refused};
    if (!headerLimit::fits(header.width, header.height, request.byteLimit))
        return {{}, Outcome::TooLarge};
    const std::optional<std::vector<QRgb>> palette = readPalette(reader, header);
    if (!palette)
        return {{}, Outcome::Corrupt};
    const bool compressed = header.compression == Rle8 || header.compression == Rle4;
    if (!compressed && !holdsEveryRow(reader, header))
        return {{}, Outcome::Corrupt};
    const bool alpha = compressed || header.alpha.present();
    QImage image =
        ImageMemory::allocate({header.width, header.height}, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return {{}, Outcome::TooLarge};
    Outcome outcome;
    {
        using Order = ImageMemory::Prefault::Order;
        ImageMemory::Prefault prefault(image, header.topDown ? Order::TopDown : Order::BottomUp);
        const Canvas canvas{header, *palette, image, prefault};
        outcome = compressed ? RleReader(reader, canvas).read() : readUncompressed(reader, canvas);
    }
    if (outcome != Outcome::Decoded)
        return {{}, outcome};
    image.setColorSpace(embeddedProfile(reader));
    return {std::move(image), Outcome::Decoded};
}
