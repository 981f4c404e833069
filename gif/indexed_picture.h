#pragma once

#include <QImage>
#include <QRgb>
#include <array>
#include <vector>

// A picture reduced to one palette index a pixel, with the 256-entry palette
// and the transparent index the GIF file gets. Sizes are in pixels.
class IndexedPicture {
public:
    // With the alpha rule, alpha from here up counts as opaque.
    static constexpr int OpaqueAlpha = 128;

    // An 8-bit indexed picture keeps its indices and its colour table, padded
    // with black to 256 entries; any other picture is mapped to the colour
    // cube. surface, when given, shows the picture at its origin and is where
    // cube-mapped pixels are read; pixels it does not cover take index 0.
    // transColour is red + 256 green + 65536 blue; the transparent index is
    // the first palette entry of that colour, else 0. With useTrans and an
    // alpha channel, pixels of alpha below 128 become transparent and no
    // opaque pixel does while the palette has another entry of its colour.
    // pic must not be null.
    static IndexedPicture capture(const QImage &pic, const QImage *surface, bool useTrans, qint32 transColour);

    int width() const { return m_width; }
    int height() const { return m_height; }
    // Row y counted from the top, width() indices.
    const quint8 *row(int y) const { return m_indices.data() + static_cast<size_t>(y) * m_width; }
    const std::array<QRgb, 256> &palette() const { return m_palette; }
    quint8 transIndex() const { return m_transIndex; }
    // The picture as a file written with the transparent index shows it:
    // each pixel its palette colour, opaque, or transparent black for the
    // transparent index. Premultiplied ARGB32, which here is also plain.
    QImage toImage() const;

private:
    IndexedPicture(int width, int height, const std::array<QRgb, 256> &palette, qint32 transColour);

    quint8 *row(int y) { return m_indices.data() + static_cast<size_t>(y) * m_width; }
    // The entry opaque pixels of the transparent entry's colour take instead.
    quint8 opaqueStandIn() const;
    void takeIndexed(const QImage &pic, bool alphaRule);
    void mapToCube(const QImage &source, bool useTrans);

    int m_width;
    int m_height;
    std::vector<quint8> m_indices;
    std::array<QRgb, 256> m_palette;
    quint8 m_transIndex = 0;
};
