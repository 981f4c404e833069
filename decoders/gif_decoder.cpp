#include "decoders/gif_decoder.h"

#include "base/header_limit.h"
#include "base/image_memory.h"

#include <QRect>
#include <cstring>
#include <gif_lib.h>
#include <memory>
#include <vector>

namespace {

using Outcome = DecodedPicture::Outcome;

struct Source {
    const QByteArray &bytes;
    qsizetype at = 0;
};

int readFrom(GifFileType *gif, GifByteType *into, int wanted)
{
    auto *source = static_cast<Source *>(gif->UserData);
    const int count = int(std::min<qsizetype>(wanted, source->bytes.size() - source->at));
    std::memcpy(into, source->bytes.constData() + source->at, size_t(count));
    source->at += count;
    return count;
}

struct GifCloser {
    void operator()(GifFileType *gif) const { DGifCloseFile(gif, nullptr); }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

// Reads the records up to the first image's descriptor, keeping the
// transparent index of the last graphic control block before it.
bool findFirstImage(GifFileType *gif, int &transparent)
{
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR)
            return false;
        if (record == IMAGE_DESC_RECORD_TYPE)
            return DGifGetImageDesc(gif) != GIF_ERROR;
        if (record != EXTENSION_RECORD_TYPE)
            return false;  // the trailer, or nothing known, before any image
        int code = 0;
        GifByteType *block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
            return false;
        GraphicsControlBlock control;
        if (code == GRAPHICS_EXT_FUNC_CODE && block && DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
            transparent = control.TransparentColor;
        while (block)
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                return false;
    }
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
QList<QRgb> colourTable(const ColorMapObject *map, int transparent)
{
    QList<QRgb> table(256, qRgb(0, 0, 0));
    for (int i = 0; i < std::min(map->ColorCount, 256); ++i)
        table[i] = qRgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
    if (transparent >= 0 && transparent < 256)
        table[transparent] = qRgba(0, 0, 0, 0);
    return table;
}

// The first image's rows, read into an Indexed8 picture of the image's own
// size.
bool readImage(GifFileType *gif, QImage &image)
{
    for (int y : rowOrder(image.height(), gif->Image.Interlace))
        if (DGifGetLine(gif, image.scanLine(y), image.width()) == GIF_ERROR)
            return false;
    return true;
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
    const qint64 byteLimit = request.byteLimit;
    Source source{bytes};
    int error = 0;
    const GifFile gif(DGifOpen(&source, readFrom, &error));
    int transparent = NO_TRANSPARENT_COLOR;
    if (!gif || !findFirstImage(gif.get(), transparent))
        return {{}, Outcome::Corrupt};
    const GifImageDesc &desc = gif->Image;
    const ColorMapObject *map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || desc.Width <= 0 || desc.Height <= 0)
        return {{}, Outcome::Corrupt};
    // A screen of no size is taken to be the image's extent.
    const QSize screen = gif->SWidth > 0 && gif->SHeight > 0 ? QSize(gif->SWidth, gif->SHeight)
                                                             : QSize(desc.Left + desc.Width, desc.Top + desc.Height);
    if (!headerLimit::fits(screen.width(), screen.height(), byteLimit) ||
        !headerLimit::fits(desc.Width, desc.Height, byteLimit))
        return {{}, Outcome::TooLarge};

    QImage image = ImageMemory::allocate({desc.Width, desc.Height}, QImage::Format_Indexed8);
    if (image.isNull())
        return {{}, Outcome::TooLarge};
    image.setColorTable(colourTable(map, transparent));
    if (!readImage(gif.get(), image))
        return {{}, Outcome::Corrupt};
    const QPoint at(desc.Left, desc.Top);
    if (at == QPoint(0, 0) && image.size() == screen)
        return {std::move(image), Outcome::Decoded};
    QImage whole = onScreen(image, at, screen);
    if (whole.isNull())
        return {{}, Outcome::TooLarge};
    return {std::move(whole), Outcome::Decoded};
}
