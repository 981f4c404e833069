#include "decoders/gif_decoder.h"

#include "base/header_limit.h"
#include "base/image_memory.h"
#include "decoders/lzw_decoder.h"

#include <QRect>
#include <QtEndian>
#include <optional>
#include <vector>

namespace {

using Outcome = DecodedPicture::Outcome;

constexpr int NoTransparency = -1;

// The file's bytes, read forward; every read checked against the end.
class Bytes {
public:
    explicit Bytes(const QByteArray &bytes)
        : m_data(reinterpret_cast<const uchar *>(bytes.constData())), m_size(bytes.size())
    {
    }

    bool has(qsizetype count) const { return m_at + count <= m_size; }
    uchar byte() { return m_data[m_at++]; }
    quint16 u16()
    {
        const quint16 v = qFromLittleEndian<quint16>(m_data + m_at);
        m_at += 2;
        return v;
    }
    const uchar *here() const { return m_data + m_at; }
    qsizetype left() const { return m_size - m_at; }
    void skip(qsizetype count) { m_at += count; }
    // Passes over sub-blocks up to and with the empty one.
    bool skipBlocks()
    {
        while (has(1)) {
            const uchar length = byte();
            if (length == 0)
                return true;
            if (!has(length))
                return false;
            skip(length);
        }
        return false;
    }

private:
    const uchar *m_data;
    qsizetype m_size;
    qsizetype m_at = 0;
};

// A colour table of 2^(bits + 1) entries where flags say there is one.
struct ColourTable {
    const uchar *rgb = nullptr;
    int count = 0;
};

std::optional<ColourTable> readTable(Bytes &in, uchar flags)
{
    if (!(flags & 0x80))
        return ColourTable{};
    const int count = 2 << (flags & 7);
    if (!in.has(3 * count))
        return std::nullopt;
    const ColourTable table{in.here(), count};
    in.skip(3 * count);
    return table;
}

struct Screen {
    QSize size;
    ColourTable colours;
};

struct Image {
    QRect place;
    bool interlaced = false;
    ColourTable colours;
    int transparent = NoTransparency;
    int minimumCodeSize = 0;
};

// Reads the records up to the first image's data, keeping the transparent
// index of the last graphic control block before it.
std::optional<Image> findFirstImage(Bytes &in)
{
    int transparent = NoTransparency;
    while (in.has(1)) {
        const uchar introducer = in.byte();
        if (introducer == 0x21) {
            if (!in.has(1))
                return std::nullopt;
            const uchar label = in.byte();
            // A graphic control block: size 4, flags, delay, index.
            if (label == 0xF9 && in.has(6) && in.here()[0] == 4)
                transparent = in.here()[1] & 1 ? in.here()[4] : NoTransparency;
            if (!in.skipBlocks())
                return std::nullopt;
            continue;
        }
        if (introducer != 0x2C || !in.has(9))
            return std::nullopt;  // the trailer, or nothing known, before any image
        Image image;
        const int left = in.u16(), top = in.u16(), width = in.u16(), height = in.u16();
        image.place = QRect(left, top, width, height);
        const uchar flags = in.byte();
        image.interlaced = flags & 0x40;
        const std::optional<ColourTable> local = readTable(in, flags);
        if (!local || !in.has(1))
            return std::nullopt;
        image.colours = *local;
        image.transparent = transparent;
        image.minimumCodeSize = in.byte();
        return image;
    }
    return std::nullopt;
}

// The stored rows in the order an interlaced image sends them: every
// eighth from 0, every eighth from 4, every fourth from 2, every second from 1.
std::vector<int> rowOrder(int height, bool interlaced)
{
    std::vector<int> rows;
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    for (const auto &[first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = first; y < height; y += step)
            rows.push_back(y);
    return rows;
}

// Every index gets a colour: those past a short table are opaque black.
QList<QRgb> colourTable(const ColourTable &colours, int transparent)
{
    QList<QRgb> table(256, qRgb(0, 0, 0));
    for (int i = 0; i < colours.count; ++i)
        table[i] = qRgb(colours.rgb[3 * i], colours.rgb[3 * i + 1], colours.rgb[3 * i + 2]);
    if (transparent >= 0 && transparent < 256)
        table[transparent] = qRgba(0, 0, 0, 0);
    return table;
}

// The first image's rows, read into an Indexed8 picture of the image's own
// size; Corrupt when its data ends early, nothing when cancelled.
std::optional<Outcome> readImage(LzwDecoder &codes, bool interlaced, QImage &image, const DecodeRequest &request)
{
    for (int y : rowOrder(image.height(), interlaced)) {
        if (request.isCancelled())
            return std::nullopt;
        if (!codes.read(image.scanLine(y), image.width()))
            return Outcome::Corrupt;
    }
    return Outcome::Decoded;
}

// The image set on a transparent screen (fresh memory is transparent
// black), clipped to it.
QImage onScreen(const QImage &image, QPoint at, QSize screen)
{
    QImage out = ImageMemory::allocate(screen, QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    const QRect placed = QRect(at, image.size()) & out.rect();
    const QList<QRgb> table = image.colorTable();
    for (int y = placed.top(); y <= placed.bottom(); ++y) {
        const uchar *in = image.constScanLine(y - at.y());
        auto *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = placed.left(); x <= placed.right(); ++x)
            row[x] = table[in[x - at.x()]];
    }
    return out;
}

}  // namespace

bool GifDecoder::recognises(QByteArrayView head) const
{
    return head.startsWith("GIF87a") || head.startsWith("GIF89a");
}

DecodedPicture GifDecoder::decode(const QByteArray &bytes, const DecodeRequest &request) const
{
    Bytes in(bytes);
    if (!in.has(6 + 7))
        return {{}, Outcome::Corrupt};
    in.skip(6);
    Screen screen;
    const int width = in.u16();  // read in order: a call's arguments are not
    screen.size = QSize(width, in.u16());
    const uchar flags = in.byte();
    in.skip(2);  // background, aspect
    const std::optional<ColourTable> global = readTable(in, flags);
    if (!global)
        return {{}, Outcome::Corrupt};
    screen.colours = *global;
    const std::optional<Image> first = findFirstImage(in);
    if (!first || first->place.isEmpty() || first->minimumCodeSize < 1 || first->minimumCodeSize > 11)
        return {{}, Outcome::Corrupt};
    const ColourTable &colours = first->colours.count ? first->colours : screen.colours;
    if (!colours.count)
        return {{}, Outcome::Corrupt};
    // A screen of no size is taken to be the image's extent.
    if (screen.size.isEmpty())
        screen.size = QSize(first->place.right() + 1, first->place.bottom() + 1);
    const QSize size = first->place.size();
    if (!headerLimit::fits(screen.size.width(), screen.size.height(), request.byteLimit) ||
        !headerLimit::fits(size.width(), size.height(), request.byteLimit))
        return {{}, Outcome::TooLarge};

    QImage image = ImageMemory::allocate(size, QImage::Format_Indexed8);
    if (image.isNull())
        return {{}, Outcome::TooLarge};
    image.setColorTable(colourTable(colours, first->transparent));
    LzwDecoder codes(in.here(), in.left(), first->minimumCodeSize);
    const std::optional<Outcome> read = readImage(codes, first->interlaced, image, request);
    if (read != Outcome::Decoded)
        return {{}, read.value_or(Outcome::Corrupt)};
    const QPoint at = first->place.topLeft();
    if (at == QPoint(0, 0) && size == screen.size)
        return {std::move(image), Outcome::Decoded};
    QImage whole = onScreen(image, at, screen.size);
    if (whole.isNull())
        return {{}, Outcome::TooLarge};
    return {std::move(whole), Outcome::Decoded};
}
