#include "gif/colour_cube.h"

#include <QtGlobal>

namespace {

constexpr const auto &LevelValues = ColourCube::LevelValues;

// The level number nearest to a channel value; a value halfway between two
// levels takes the lower one.
constexpr int nearestLevel(int value)
{
    int best = 0;
    for (int level = 1; level < ColourCube::Levels; ++level) {
        if (value - LevelValues[level - 1] > LevelValues[level] - value)
            best = level;
    }
    return best;
}

// The highest value that still goes to each level but the top: the level
// number of a value is how many of these it exceeds. Counting compares, not
// looking up tables, lets the compiler map many bytes at once.
constexpr std::array<quint8, ColourCube::Levels - 1> LevelTops{32, 96, 160, 223};

constexpr quint8 levelOf(quint8 value)
{
    return static_cast<quint8>((value > LevelTops[0]) + (value > LevelTops[1]) + (value > LevelTops[2]) +
                               (value > LevelTops[3]));
}

constexpr bool levelTopsAgree()
{
    for (int value = 0; value < 256; ++value) {
        if (levelOf(static_cast<quint8>(value)) != nearestLevel(value))
            return false;
    }
    return true;
}
static_assert(levelTopsAgree());

// The cube is separable, so the nearest entry is made of the nearest level
// of each channel on its own, and ties to the lower level give the lower index.
constexpr quint8 entryOf(quint8 red, quint8 green, quint8 blue)
{
    return static_cast<quint8>(levelOf(red) + ColourCube::Levels * levelOf(green) +
                               ColourCube::Levels * ColourCube::Levels * levelOf(blue));
}

// Where the channels of a QRgb lie in memory.
constexpr int BlueByte = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 0 : 3;
constexpr int GreenByte = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 1 : 2;
constexpr int RedByte = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 2 : 1;

std::array<QRgb, 256> makePalette()
{
    std::array<QRgb, 256> palette;
    palette.fill(qRgb(0, 0, 0));
    for (int k = 0; k < ColourCube::Colours; ++k)
        palette[k] = qRgb(LevelValues[k % 5], LevelValues[k / 5 % 5], LevelValues[k / 25]);
    return palette;
}

}  // namespace

const std::array<QRgb, 256> &ColourCube::palette()
{
    static const std::array<QRgb, 256> cube = makePalette();
    return cube;
}

quint8 ColourCube::indexOf(QRgb colour)
{
    return entryOf(static_cast<quint8>(qRed(colour)), static_cast<quint8>(qGreen(colour)),
                   static_cast<quint8>(qBlue(colour)));
}

void ColourCube::mapRow(const QRgb *pixels, quint8 *indices, int count)
{
    const auto *bytes = reinterpret_cast<const quint8 *>(pixels);
    for (int x = 0; x < count; ++x) {
        const quint8 *pixel = bytes + 4 * x;
        indices[x] = entryOf(pixel[RedByte], pixel[GreenByte], pixel[BlueByte]);
    }
}
