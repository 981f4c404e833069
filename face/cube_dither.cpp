#include "face/cube_dither.h"

#include "face/blurred_error_search.h"
#include "face/cube_light.h"
#include "gif/colour_cube.h"
#include "gif/indexed_picture.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// How far beyond its two levels the carried error may take a pixel's value,
// in light, before the rest is dropped: past an edge between light and dark,
// what the light side left over would otherwise run far into the dark side.
constexpr int ErrorMargin = CubeLight::One / 8;

// What the diffusion needs of a code value, in CubeLight's units: its light,
// the light of the two levels around it, the value above which the upper
// one is nearer (halfway takes the lower, as the cube's own mapping does),
// and how far the value may go.
struct Code {
    int light, below, above, halfway, lowest, highest;
};

const std::array<Code, 256> &codes()
{
    static const auto table = [] {
        std::array<Code, 256> table;
        for (int code = 0; code < 256; ++code) {
            const CubeLight::Around &around = CubeLight::around()[code];
            // 2 value > below + above, in whole numbers.
            const int halfway = (around.belowLight + around.aboveLight) >> 1;
            table[code] = {around.light,
                           around.belowLight,
                           around.aboveLight,
                           halfway,
                           around.belowLight - ErrorMargin,
                           around.aboveLight + ErrorMargin};
        }
        return table;
    }();
    return table;
}

// What a dither works in, kept from one face to the next on each thread:
// fresh memory for every face costs more in page faults than the dither.
struct Workspace {
    std::vector<int> rows;
    BlurredErrorSearch channels[3];  // red, green, blue
};

// Where each channel lies in a QRgb.
constexpr int Bits[3] = {16, 8, 0};

// One row in the direction Step, the three channels side by side, each
// pixel's levels placed in the channels' rows for the search. Values and
// errors are light; current holds the error carried down to the row, next
// takes what it hands down: three ints a pixel (red, green, blue) and a
// spare pixel each side for what goes beyond the edges. Of the two levels
// around a pixel's code value, the one nearer to its light with the error
// carried in; the error of that handed on with Sierra's lite kernel: half
// ahead, a quarter below and behind, a quarter below. Larger kernels leave
// coarser grain, which the eye sees.
template <int Step>
void diffuseRow(const QRgb *pixels, int width, const int *current, int *next, BlurredErrorSearch::Row *rows)
{
    const Code *table = codes().data();
    // What goes to the next pixel, and what goes to the pixel below this
    // one, which the next pixel's share for below and behind completes:
    // each pixel below is written once, as a whole.
    int ahead[3] = {}, below[3] = {};
    int x = Step > 0 ? 0 : width - 1;
    for (int i = 0; i < width; ++i, x += Step) {
        int *behind = next + 3 * (x - Step);
        if (qAlpha(pixels[x]) < IndexedPicture::OpaqueAlpha) {
            // Error goes neither into nor out of a transparent pixel.
            for (int c = 0; c < 3; ++c) {
                behind[c] = below[c];
                ahead[c] = below[c] = 0;
                rows[c].leaveOut(x);
            }
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            const int value = (pixels[x] >> Bits[c]) & 0xff;
            const Code &code = table[value];
            const int light = code.light + current[3 * x + c] + ahead[c];
            const bool upper = light > code.halfway;
            const int error = std::clamp(light, code.lowest, code.highest) - (upper ? code.above : code.below);
            const int toAhead = error >> 1, toBehind = error >> 2;
            behind[c] = below[c] + toBehind;
            ahead[c] = toAhead;
            below[c] = error - toAhead - toBehind;
            rows[c].place(x, value, upper);
        }
    }
    int *last = next + 3 * (x - Step);
    for (int c = 0; c < 3; ++c)
        last[c] = below[c];
}

// Serpentine: every other row runs right to left, so the error does not
// drift one way.
void diffuse(const QImage &pixels, Workspace &work)
{
    const int width = pixels.width();
    // Two rows of carried error with a spare pixel each side, which takes
    // (and never gives back) what the kernel sends beyond the edges; each
    // row is written whole before it is read.
    const int stride = 3 * (width + 2);
    work.rows.assign(2 * static_cast<size_t>(stride), 0);
    int *current = work.rows.data() + 3;
    int *next = current + stride;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        BlurredErrorSearch::Row rows[3] = {work.channels[0].row(y), work.channels[1].row(y), work.channels[2].row(y)};
        if (y % 2 == 0)
            diffuseRow<1>(line, width, current, next, rows);
        else
            diffuseRow<-1>(line, width, current, next, rows);
        std::swap(current, next);
    }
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
    const int width = pixels.width(), height = pixels.height();
    thread_local Workspace work;
    BlurredErrorSearch(&channels)[3] = work.channels;
    for (BlurredErrorSearch &channel : channels)
        channel.reset(width, height);
    diffuse(pixels, work);
    for (int c = 0; c < 3; ++c)
        channels[c].refine();

    QImage face(pixels.size(), QImage::Format_Indexed8);
    static const QList<QRgb> table = colourTable();
    face.setColorTable(table);
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        uchar *entries = face.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int entry =
                channels[0].level(x, y) +
                ColourCube::Levels * (channels[1].level(x, y) + ColourCube::Levels * channels[2].level(x, y));
            entries[x] = static_cast<uchar>(qAlpha(line[x]) < IndexedPicture::OpaqueAlpha ? TransparentEntry : entry);
        }
    }
    return face;
}
