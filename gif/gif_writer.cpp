/*
 * Writes the fixed parts of the file straight to the sink and sends pixel rows through a chain of
 * coder, packer and block writer that ends in the same sink. Calls must therefore come as
 * writeHeader(), each row from the top, then finish(), because bytes land in the file in call
 * order.
 */
#include "gif/gif_writer.h"

namespace {

// In bits 1 111 0 111: the last three hold 7, for 2^(7+1) = 256 entries.
constexpr quint8 GlobalTableFlags = 0xF7;  // table present, 8-bit colour, unsorted, 256 entries
constexpr quint8 ImageFlags = 0x07;  // no local table, not interlaced; size bits kept at 7
constexpr quint8 ExtensionIntroducer = 0x21;
constexpr quint8 GraphicControlLabel = 0xF9;
constexpr quint8 GraphicControlFlags = 0x09;  // dispose to background, transparent index given
constexpr quint8 ImageSeparator = 0x2C;
// Makes a decoder start with 9-bit codes, 256 as clear and 257 as end, which is what LzwCoder and
// CodePacker produce.
constexpr quint8 MinimumCodeSize = 8;
constexpr quint8 BlockTerminator = 0x00;
constexpr quint8 Trailer = 0x3B;

}  // namespace

// Each stage keeps a reference to the one before it, so the members must stay declared in this
// order.
GifWriter::GifWriter(ByteSink &sink) : m_sink(sink), m_blocks(sink), m_packer(m_blocks), m_coder(m_packer) {}

void GifWriter::writeHeader(const IndexedPicture &picture, bool useTrans)
{
    const char *signature = useTrans ? "GIF89a" : "GIF87a";
    m_sink.write(reinterpret_cast<const quint8 *>(signature), 6);

    // The casts lose nothing up to the 32767 limit. The same two values give the screen and the
    // image size, so the image fills the screen.
    const auto width = static_cast<quint16>(picture.width());
    const auto height = static_cast<quint16>(picture.height());
    m_sink.writeLe16(width);
    m_sink.writeLe16(height);
    m_sink.writeByte(GlobalTableFlags);
    m_sink.writeByte(0);  // background index
    m_sink.writeByte(0);  // aspect ratio

    std::array<quint8, 3 * 256> table;
    for (int i = 0; i < 256; ++i) {
        const QRgb entry = picture.palette()[i];
        table[3 * i] = static_cast<quint8>(qRed(entry));
        table[3 * i + 1] = static_cast<quint8>(qGreen(entry));
        table[3 * i + 2] = static_cast<quint8>(qBlue(entry));
    }
    m_sink.write(table.data(), table.size());

    if (useTrans) {
        // The 4 counts the data bytes before the terminator: flags, two of delay and the index.
        const quint8 control[] = {ExtensionIntroducer,  GraphicControlLabel, 4, GraphicControlFlags, 0, 0,
                                  picture.transIndex(), BlockTerminator};
        m_sink.write(control, sizeof control);
    }

    m_sink.writeByte(ImageSeparator);
    m_sink.writeLe16(0);  // left
    m_sink.writeLe16(0);  // top
    m_sink.writeLe16(width);
    m_sink.writeLe16(height);
    m_sink.writeByte(ImageFlags);
    m_sink.writeByte(MinimumCodeSize);
}

void GifWriter::writeRow(const IndexedPicture &picture, int y) { m_coder.encodeRow(picture.row(y), picture.width()); }

void GifWriter::finish()
{
    // Pushes out the bits and bytes still held in the chain; a terminator written earlier would
    // cut the image data short.
    m_coder.finish();
    m_sink.writeByte(BlockTerminator);
    m_sink.writeByte(Trailer);
}
