#include "face/cube_dither.h"

#include "face/cube_light.h"
#include "gif/colour_cube.h"
#include "gif/indexed_picture.h"

#include <algorithm>
#include <vector>

namespace {

// One channel of the face: the picture's code values and the level number
// chosen for each pixel, row by row, and which pixels are opaque (the same
// for all three channels).
struct Channel {
    std::vector<quint8> codes;
    std::vector<quint8> levels;
};

// How far beyond the two levels a pixel may take a pixel's value, in light,
// before its error is handed on: past an edge between light and dark, what
// the light side left over would otherwise run far into the dark side.
constexpr int ErrorMargin = CubeLight::One / 8;

// One row of one channel in the direction Step. Values and errors are light
// (CubeLight's units); current holds what the row above handed down to each
// pixel, next takes what this row hands down, with a spare pixel each side
// for what goes beyond the edges. The kernel is Sierra's lite: half of a
// pixel's error ahead, a quarter below and behind, a quarter below. Larger
// kernels leave coarser grain, which the eye sees.
template <int Step>
void diffuseRow(const quint8 *codes, const quint8 *opaque, quint8 *levels, int width, const int *current, int *next)
{
    const auto &codeLight = CubeLight::ofCodes();
    const auto &levelLight = CubeLight::ofLevels();
    int ahead = 0, below = 0;
    int x = Step > 0 ? 0 : width - 1;
    for (int i = 0; i < width; ++i, x += Step) {
        int &behind = next[x - Step];
        if (!opaque[x]) {
            // Error goes neither into nor out of a transparent pixel.
            levels[x] = 0;
            behind = below;
            ahead = below = 0;
            continue;
        }
        const int code = codes[x];
        const int low = levelLight[CubeLight::below(code)], high = levelLight[CubeLight::above(code)];
        const int value = codeLight[code] + current[x] + ahead;
        // The nearer level in light; halfway takes the lower, as the cube's
        // own mapping does.
        const bool up = 2 * value > low + high;
        levels[x] = static_cast<quint8>(up ? CubeLight::above(code) : CubeLight::below(code));
        const int error = std::clamp(value, low - ErrorMargin, high + ErrorMargin) - (up ? high : low);
        const int toAhead = error >> 1, toBehind = error >> 2;
        behind = below + toBehind;
        ahead = toAhead;
        below = error - toAhead - toBehind;
    }
    next[x - Step] = below;
}

// Error diffusion of one channel, serpentine: every other row runs right to
// left, so the error does not drift one way.
void diffuse(Channel &channel, const std::vector<quint8> &opaque, int width, int height)
{
    // Two rows of carried error with a spare pixel each side, which takes
    // (and never gives back) what the kernel sends beyond the edges; each
    // row is written whole before it is read.
    std::vector<int> rows(2 * static_cast<size_t>(width + 2), 0);
    int *current = rows.data() + 1;
    int *next = current + width + 2;
    for (int y = 0; y < height; ++y) {
        const size_t start = static_cast<size_t>(y) * width;
        const quint8 *codes = channel.codes.data() + start;
        quint8 *levels = channel.levels.data() + start;
        if (y % 2 == 0)
            diffuseRow<1>(codes, opaque.data() + start, levels, width, current, next);
        else
            diffuseRow<-1>(codes, opaque.data() + start, levels, width, current, next);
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
    const size_t count = static_cast<size_t>(width) * height;
    std::vector<quint8> opaque(count);
    Channel channels[3];
    for (Channel &channel : channels)
        channel = {std::vector<quint8>(count), std::vector<quint8>(count)};
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            opaque[i] = qAlpha(line[x]) >= IndexedPicture::OpaqueAlpha;
            channels[0].codes[i] = static_cast<quint8>(qRed(line[x]));
            channels[1].codes[i] = static_cast<quint8>(qGreen(line[x]));
            channels[2].codes[i] = static_cast<quint8>(qBlue(line[x]));
        }
    }
    for (Channel &channel : channels)
        diffuse(channel, opaque, width, height);

    QImage face(pixels.size(), QImage::Format_Indexed8);
    static const QList<QRgb> table = colourTable();
    face.setColorTable(table);
    for (int y = 0; y < height; ++y) {
        uchar *entries = face.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            entries[x] =
                opaque[i] ? static_cast<uchar>(channels[0].levels[i] +
                                               ColourCube::Levels *
                                                   (channels[1].levels[i] + ColourCube::Levels * channels[2].levels[i]))
                          : static_cast<uchar>(TransparentEntry);
        }
    }
    return face;
}
