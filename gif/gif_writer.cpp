#include "gif/gif_writer.h"

namespace {

constexpr quint8 GlobalTableFlags = 0xF7;  // table present, 8-bit colour, unsorted, 256 entries
constexpr quint8 ImageFlags = 0x07;        // no local table, not interlaced; size bits kept at 7
constexpr quint8 ExtensionIntroducer = 0x21;
constexpr quint8 GraphicControlLabel = 0xF9;
constexpr quint8 GraphicControlFlags = 0x09;  // dispose to background, transparent index given
constexpr quint8 ImageSeparator = 0x2C;
constexpr quint8 MinimumCodeSize = 8;
constexpr quint8 BlockTerminator = 0x00;
constexpr quint8 Trailer = 0x3B;

}  // namespace

GifWriter::GifWriter(ByteSink &sink) : sink_(sink), blocks_(sink), packer_(blocks_), coder_(packer_) {}

void GifWriter::writeHeader(const IndexedPicture &picture, bool useTrans)
{
    const char *signature = useTrans ? "GIF89a" : "GIF87a";
    sink_.write(reinterpret_cast<const quint8 *>(signature), 6);

    const auto width = static_cast<quint16>(picture.width());
    const auto height = static_cast<quint16>(picture.height());
    sink_.writeLe16(width);
    sink_.writeLe16(height);
    sink_.writeByte(GlobalTableFlags);
    sink_.writeByte(0);  // background index
    sink_.writeByte(0);  // aspect ratio

    std::array<quint8, 3 * 256> table;
    for (int i = 0; i < 256; ++i) {
        const QRgb entry = picture.palette()[i];
        table[3 * i] = static_cast<quint8>(qRed(entry));
        table[3 * i + 1] = static_cast<quint8>(qGreen(entry));
        table[3 * i + 2] = static_cast<quint8>(qBlue(entry));
    }
    sink_.write(table.data(), table.size());

    if (useTrans) {
        const quint8 control[] = {ExtensionIntroducer, GraphicControlLabel, 4, GraphicControlFlags, 0, 0,
                                  picture.transIndex(), BlockTerminator};
        sink_.write(control, sizeof control);
    }

    sink_.writeByte(ImageSeparator);
    sink_.writeLe16(0);  // left
    sink_.writeLe16(0);  // top
    sink_.writeLe16(width);
    sink_.writeLe16(height);
    sink_.writeByte(ImageFlags);
    sink_.writeByte(MinimumCodeSize);
}

void GifWriter::writeRow(const IndexedPicture &picture, int y)
{
    coder_.encodeRow(picture.row(y), picture.width());
}

void GifWriter::finish()
{
    coder_.finish();
    sink_.writeByte(BlockTerminator);
    sink_.writeByte(Trailer);
}
