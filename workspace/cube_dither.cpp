#include "workspace/cube_dither.h"

#include "gif/colour_cube.h"
#include "gif/indexed_picture.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr int Scale = 16;  // values and errors are carried in sixteenths

// Thresholds between neighbouring levels, scaled: above goes up, so a value
// halfway between two levels takes the lower, as the cube's own mapping does.
constexpr std::array<int, ColourCube::Levels - 1> levelTops()
{
    std::array<int, ColourCube::Levels - 1> tops{};
    for (int i = 0; i + 1 < ColourCube::Levels; ++i)
        tops[i] = Scale * (ColourCube::LevelValues[i] + ColourCube::LevelValues[i + 1]) / 2;
    return tops;
}
constexpr auto LevelTops = levelTops();
static_assert(ColourCube::LevelValues == std::array<int, ColourCube::Levels>{0, 64, 128, 192, 255});

inline int levelOf(int value)
{
    return (value > LevelTops[0]) + (value > LevelTops[1]) + (value > LevelTops[2]) + (value > LevelTops[3]);
}

// One channel of one pixel: the level for the value with its carried error,
// and that level's error handed on with the kernel that measured best of
// the small ones (Sierra's lite): half ahead, a quarter below and behind, a
// quarter below. Larger kernels leave coarser grain, which the eye sees.
inline int place(int value, int &carry, int *below, int behind)
{
    const int level = levelOf(value);
    // Levels are 64 apart but the top one, 255.
    const int error = value - Scale * (64 * level - (level >> 2));
    carry = error >> 1;
    const int behindBelow = error >> 2;
    below[behind] += behindBelow;
    below[0] += error - carry - behindBelow;
    return ColourCube::LevelValues[level];
}

// One row in the direction Step; current holds the error carried down to
// it, next takes what it hands down. Three ints a pixel, red green blue.
template <int Step>
void ditherRow(QRgb *line, int width, const int *current, int *next)
{
    int red = 0, green = 0, blue = 0;  // carried from the pixel before
    for (int i = 0, x = Step > 0 ? 0 : width - 1; i < width; ++i, x += Step) {
        const QRgb pixel = line[x];
        if (qAlpha(pixel) < IndexedPicture::OpaqueAlpha) {
            // Error goes neither into nor out of a transparent pixel.
            line[x] = 0;
            red = green = blue = 0;
            continue;
        }
        const int *down = current + 3 * x;
        int *below = next + 3 * x;
        const int r = place(Scale * qRed(pixel) + down[0] + red, red, below, -3 * Step);
        const int g = place(Scale * qGreen(pixel) + down[1] + green, green, below + 1, -3 * Step);
        const int b = place(Scale * qBlue(pixel) + down[2] + blue, blue, below + 2, -3 * Step);
        line[x] = qRgb(r, g, b);
    }
}

}  // namespace

QImage CubeDither::dither(const QImage &picture)
{
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    const int width = out.width();
    // Two rows of carried error with a spare pixel each side, which takes
    // (and never gives back) what the kernel sends beyond the edges.
    const int stride = 3 * (width + 2);
    std::vector<int> rows(2 * static_cast<size_t>(stride), 0);
    int *current = rows.data() + 3;
    int *next = current + stride;
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        // Serpentine: every other row runs right to left, so the error
        // does not drift one way.
        if (y % 2 == 0)
            ditherRow<1>(line, width, current, next);
        else
            ditherRow<-1>(line, width, current, next);
        std::fill_n(current - 3, stride, 0);
        std::swap(current, next);
    }
    return out;
}
