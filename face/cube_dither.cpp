#include "face/cube_dither.h"

#include "gif/colour_cube.h"
#include "gif/indexed_picture.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace {

constexpr int Scale = 16;  // values and errors are carried in sixteenths

// What a pixel gets from the row above is kept within a level step beyond
// the channel's range (it never comes near in practice). What the pixel
// before hands on is then at most about that much again (half of the error,
// whose own bound follows), so every value lies within two steps beyond the
// range: the table below covers all of them, and the carry along the row
// needs no guard of its own.
constexpr int LevelStep = 64 * Scale;
constexpr int LowestBase = -LevelStep;
constexpr int HighestBase = 255 * Scale + LevelStep;
constexpr int Lowest = LowestBase - 2 * LevelStep;
constexpr int Highest = HighestBase + 2 * LevelStep;
// An entry holds the error times 8 and the level.
static_assert((Highest - 255 * Scale) * 8 + 7 <= std::numeric_limits<qint16>::max());
static_assert(Lowest * 8 >= std::numeric_limits<qint16>::min());

// For each value from Lowest to Highest, the nearest level (a value halfway
// between two takes the lower, as the cube's own mapping does) in the low
// three bits and the value's error from that level above them.
const std::array<qint16, Highest - Lowest + 1> &levelTable()
{
    static const auto table = [] {
        std::array<qint16, Highest - Lowest + 1> entries{};
        for (int value = Lowest; value <= Highest; ++value) {
            int level = 0;
            for (int up = 1; up < ColourCube::Levels; ++up)
                if (2 * value > Scale * (ColourCube::LevelValues[up - 1] + ColourCube::LevelValues[up]))
                    level = up;
            const int error = value - Scale * ColourCube::LevelValues[level];
            entries[value - Lowest] = static_cast<qint16>(error * 8 + level);
        }
        return entries;
    }();
    return table;
}

// The error carried along a row for one channel: what goes to the next
// pixel, and what goes to the pixel below this one, which the next pixel's
// share for below and behind completes. Each pixel below is thus written
// once, as a whole.
struct Carried {
    int ahead = 0;
    int below = 0;
};

// One channel of one pixel: the level for its value with the error carried
// from above and from the pixel before, and that level's error handed on
// with the kernel that measured best of the small ones (Sierra's lite): half
// ahead, a quarter below and behind, a quarter below. Larger kernels leave
// coarser grain, which the eye sees. Returns the level; belowBehind takes its
// share of the error below.
inline int place(const qint16 *table, int fromAbove, Carried &carried, int &belowBehind)
{
    const int entry = table[std::clamp(fromAbove, LowestBase, HighestBase) + carried.ahead];
    const int error = entry >> 3;
    const int ahead = error >> 1, behind = error >> 2;
    belowBehind = carried.below + behind;
    carried = {ahead, error - ahead - behind};
    return entry & 7;
}

// One row in the direction Step, from pixels to cube entries; current holds
// the error carried down to it, next takes what it hands down: three ints a
// pixel (red, green, blue) and a spare pixel each side for what goes beyond
// the edges.
template <int Step>
void ditherRow(const QRgb *pixels, uchar *entries, int width, const int *current, int *next)
{
    const qint16 *table = levelTable().data() - Lowest;
    Carried red, green, blue;
    int x = Step > 0 ? 0 : width - 1;
    for (int i = 0; i < width; ++i, x += Step) {
        const QRgb pixel = pixels[x];
        int *behind = next + 3 * (x - Step);
        if (qAlpha(pixel) < IndexedPicture::OpaqueAlpha) {
            // Error goes neither into nor out of a transparent pixel.
            entries[x] = CubeDither::TransparentEntry;
            behind[0] = red.below, behind[1] = green.below, behind[2] = blue.below;
            red = green = blue = Carried{};
            continue;
        }
        const int *down = current + 3 * x;
        const int r = place(table, Scale * qRed(pixel) + down[0], red, behind[0]);
        const int g = place(table, Scale * qGreen(pixel) + down[1], green, behind[1]);
        const int b = place(table, Scale * qBlue(pixel) + down[2], blue, behind[2]);
        entries[x] = static_cast<uchar>(r + ColourCube::Levels * (g + ColourCube::Levels * b));
    }
    int *last = next + 3 * (x - Step);
    last[0] = red.below, last[1] = green.below, last[2] = blue.below;
}

QList<QRgb> colourTable()
{
    QList<QRgb> table(ColourCube::palette().begin(), ColourCube::palette().end());
    table[CubeDither::TransparentEntry] = qRgba(0, 0, 0, 0);
    return table;
}

}  // namespace

QImage CubeDither::dither(const QImage &picture)
{
    const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32);
    const int width = pixels.width();
    QImage face(pixels.size(), QImage::Format_Indexed8);
    static const QList<QRgb> table = colourTable();
    face.setColorTable(table);
    // Two rows of carried error with a spare pixel each side, which takes
    // (and never gives back) what the kernel sends beyond the edges; each
    // row is written whole before it is read.
    const int stride = 3 * (width + 2);
    std::vector<int> rows(2 * static_cast<size_t>(stride), 0);
    int *current = rows.data() + 3;
    int *next = current + stride;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        // Serpentine: every other row runs right to left, so the error
        // does not drift one way.
        if (y % 2 == 0)
            ditherRow<1>(line, face.scanLine(y), width, current, next);
        else
            ditherRow<-1>(line, face.scanLine(y), width, current, next);
        std::swap(current, next);
    }
    return face;
}
