/*
 * Sums three layers of interpolated random noise per colour channel around a random base level,
 * then adds a little grain to each sample. One generator seeded by the caller fills the noise
 * grids first and draws the base levels after, so the order of these draws is part of the result.
 * The grain has its own state, which runs on from sample to sample by row, column and channel;
 * visiting the pixels in another order would change the picture.
 */
#include "support/photo_generator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Random values on a square grid of the given cell size (pixels), read
// between the grid points with a smooth bilinear blend.
class ValueNoise {
public:
    // at() also reads the grid point right of and below a pixel's cell, hence the 2 extra: width
    // 200 with cell 61 gives 5 columns, and x = 199 reads columns 3 and 4. m_columns must stay
    // declared before m_values, whose size uses it.
    ValueNoise(QSize size, int cell, std::mt19937 &random)
        : m_cell(cell), m_columns(size.width() / cell + 2), m_values(m_columns * (size.height() / cell + 2))
    {
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        for (float &value : m_values)
            value = unit(random);
    }

    float at(int x, int y) const
    {
        const int cx = x / m_cell;
        const int cy = y / m_cell;
        const float fx = smooth(static_cast<float>(x % m_cell) / m_cell);
        const float fy = smooth(static_cast<float>(y % m_cell) / m_cell);
        const float *top = &m_values[cy * m_columns + cx];
        const float *bottom = top + m_columns;
        const float upper = top[0] + (top[1] - top[0]) * fx;
        const float lower = bottom[0] + (bottom[1] - bottom[0]) * fx;
        return upper + (lower - upper) * fy;
    }

private:
    // The slope is zero at 0 and at 1, so neighbouring cells join without a crease.
    static float smooth(float t) { return t * t * (3.0f - 2.0f * t); }

    int m_cell;
    int m_columns;
    std::vector<float> m_values;
};

}  // namespace

QImage photoLikePicture(QSize size, quint32 seed)
{
    std::mt19937 random(seed);
    constexpr std::array<int, 3> Cells{197, 61, 17};  // pixels; not powers of two, so octaves do not line up
    constexpr std::array<float, 3> Weights{70.0f, 30.0f, 12.0f};
    std::vector<std::array<ValueNoise, 3>> channels;
    for (int channel = 0; channel < 3; ++channel) {
        channels.push_back({ValueNoise(size, Cells[0], random), ValueNoise(size, Cells[1], random),
                            ValueNoise(size, Cells[2], random)});
    }
    std::array<float, 3> base;
    std::uniform_real_distribution<float> middle(80.0f, 176.0f);
    for (float &value : base)
        value = middle(random);

    QImage picture(size, QImage::Format_RGB32);
    // Xorshift never leaves zero, so the lowest bit is set to keep the state non-zero for seed 0.
    quint32 noise = seed | 1;
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            std::array<int, 3> rgb;
            for (int c = 0; c < 3; ++c) {
                float value = base[c];
                for (size_t octave = 0; octave < Cells.size(); ++octave)
                    value += Weights[octave] * channels[c][octave].at(x, y);
                // xorshift: a few levels of grain
                noise ^= noise << 13;
                noise ^= noise >> 17;
                noise ^= noise << 5;
                value += static_cast<float>(noise % 9) - 4.0f;
                // The sum can leave the byte range: a base of 176 with weights of 112 in all and 4
                // of grain approaches 292.
                rgb[c] = std::clamp(static_cast<int>(std::lround(value)), 0, 255);
            }
            line[x] = qRgb(rgb[0], rgb[1], rgb[2]);
        }
    }
    return picture;
}
