/*
 * Turns a QImage into palette indices, either by copying an indexed picture's own or by sending
 * other pixels through the colour cube. The constructor settles the palette and the transparent
 * index first, because takeIndexed() and mapToCube() both consult them. Where alpha decides, both
 * send clear pixels to the transparent index and move opaque ones off it to the entry
 * opaqueStandIn() finds.
 */
#include "gif/indexed_picture.h"

#include "gif/colour_cube.h"

#include <algorithm>

namespace {

// Alpha is left out, so an entry matches whatever its alpha. White gives 255 + 65280 + 16711680 =
// 16777215, well within qint32.
qint32 colourValue(QRgb colour) { return qRed(colour) + 256 * qGreen(colour) + 65536 * qBlue(colour); }

std::array<QRgb, 256> paddedTable(const QList<QRgb> &table)
{
    std::array<QRgb, 256> palette;
    palette.fill(qRgb(0, 0, 0));
    std::copy_n(table.begin(), std::min<qsizetype>(table.size(), 256), palette.begin());
    return palette;
}

}  // namespace

// Every index starts at 0, which is what pixels outside a smaller surface keep. A transColour that
// is negative or above 16777215 matches no entry.
IndexedPicture::IndexedPicture(int width, int height, const std::array<QRgb, 256> &palette, qint32 transColour)
    : m_width(width), m_height(height), m_indices(static_cast<size_t>(width) * height, 0), m_palette(palette)
{
    const auto match = std::find_if(m_palette.begin(), m_palette.end(),
                                    [transColour](QRgb entry) { return colourValue(entry) == transColour; });
    if (match != m_palette.end())
        m_transIndex = static_cast<quint8>(match - m_palette.begin());
}

IndexedPicture IndexedPicture::capture(const QImage &pic, const QImage *surface, bool useTrans, qint32 transColour)
{
    if (pic.format() == QImage::Format_Indexed8) {
        IndexedPicture picture(pic.width(), pic.height(), paddedTable(pic.colorTable()), transColour);
        picture.takeIndexed(pic, useTrans && pic.hasAlphaChannel());
        return picture;
    }
    IndexedPicture picture(pic.width(), pic.height(), ColourCube::palette(), transColour);
    picture.mapToCube(surface ? *surface : pic, useTrans);
    return picture;
}

QImage IndexedPicture::toImage() const
{
    // Table entries may carry any alpha, so all are made opaque before the transparent one is
    // cleared.
    std::array<QRgb, 256> shown = m_palette;
    for (QRgb &colour : shown)
        colour |= 0xFF000000u;
    shown[m_transIndex] = 0;
    QImage image(m_width, m_height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < m_height; ++y)
        std::transform(row(y), row(y) + m_width, reinterpret_cast<QRgb *>(image.scanLine(y)),
                       [&shown](quint8 index) { return shown[index]; });
    return image;
}

// If the transparent entry is the cube's black, 0, the answer is 125, the first black of the
// padding. White, 124, has no twin there, so its own index comes back and opaque white pixels stay
// transparent.
quint8 IndexedPicture::opaqueStandIn() const
{
    const QRgb colour = m_palette[m_transIndex] & RGB_MASK;
    for (int i = 0; i < 256; ++i) {
        if (i != m_transIndex && (m_palette[i] & RGB_MASK) == colour)
            return static_cast<quint8>(i);
    }
    return m_transIndex;
}

void IndexedPicture::takeIndexed(const QImage &pic, bool alphaRule)
{
    std::array<quint8, 256> remap;
    for (int i = 0; i < 256; ++i)
        remap[i] = static_cast<quint8>(i);
    if (alphaRule) {
        const QList<QRgb> table = pic.colorTable();
        const quint8 standIn = opaqueStandIn();
        for (int i = 0; i < 256; ++i) {
            // An index past the end of the table counts as opaque, as it shows the black padding.
            const bool clear = i < table.size() && qAlpha(table[i]) < OpaqueAlpha;
            remap[i] = clear ? m_transIndex : (i == m_transIndex ? standIn : remap[i]);
        }
    }
    for (int y = 0; y < m_height; ++y) {
        const uchar *source = pic.constScanLine(y);
        std::transform(source, source + m_width, row(y), [&remap](uchar index) { return remap[index]; });
    }
}

void IndexedPicture::mapToCube(const QImage &source, bool useTrans)
{
    // Premultiplied and other formats go through Qt's conversion, which also
    // un-premultiplies.
    const QImage::Format format = source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const QImage pixels = source.format() == format ? source : source.convertToFormat(format);
    // The alpha that counts is that of source: a surface without alpha switches the rule off even
    // when the picture has some.
    const bool alphaRule = useTrans && format == QImage::Format_ARGB32;
    const quint8 standIn = opaqueStandIn();
    // A wider surface would otherwise spill into the next row of indices, and a narrower one would
    // be read past its end.
    const int width = std::min(m_width, pixels.width());
    const int height = std::min(m_height, pixels.height());
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        quint8 *indices = row(y);
        ColourCube::mapRow(line, indices, width);
        if (!alphaRule)
            continue;
        for (int x = 0; x < width; ++x) {
            // With transparent index 0, a clear red pixel goes from 4 to 0 and an opaque black one
            // from 0 to 125.
            if (qAlpha(line[x]) < OpaqueAlpha)
                indices[x] = m_transIndex;
            else if (indices[x] == m_transIndex)
                indices[x] = standIn;
        }
    }
}
