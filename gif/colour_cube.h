#pragma once

#include <QRgb>
#include <array>

// The fixed colour cube: five levels a primary (0, 64, 128, 192, 255) give
// 125 colours, entry r + 5 g + 25 b for the level numbers r, g, b (red changes
// fastest). Entries 125 to 255 of the 256-entry table are black.
class ColourCube {
public:
    static constexpr int Levels = 5;
    static constexpr int Colours = Levels * Levels * Levels;
    // The channel value of each level number.
    static constexpr std::array<int, Levels> LevelValues{0, 64, 128, 192, 255};

    // All 256 entries, opaque.
    static const std::array<QRgb, 256> &palette();

    // The entry nearest in RGB; among equally near entries the lowest wins,
    // so the result is never above 124. Alpha is ignored.
    static quint8 indexOf(QRgb colour);

    // indexOf for each of count pixels (RGB32 or ARGB32, not premultiplied).
    static void mapRow(const QRgb *pixels, quint8 *indices, int count);
};
