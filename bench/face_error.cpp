/*
 * Turns pictures into three planes of numbers on the crop's pixel grid, blurs them and averages
 * what differs. The constructor keeps the crop and marks the pixels that count; the blurs run over
 * the whole square, while the sums take in the marked pixels alone. Code values and light share
 * one path that blurs the difference once, but the Delta E has to blur face and crop apart, since
 * CIELAB is not linear. The mean lightness uses no blur. The crop must be square, as the blur
 * knows a single side, and a face must cover the crop's size, as it is read at the crop's
 * coordinates.
 */
#include "bench/face_error.h"

#include "gif/indexed_picture.h"
#include "support/screen_colour.h"

#include <array>
#include <cmath>

namespace {

constexpr double SamplesPerDegree = 33.0;

// A Gaussian exp(-(i / spread)^2) from -radius to radius, summing to 1.
std::vector<double> gaussian(double spread, int radius)
{
    // Tap i lies at index i + radius, so a radius of 4 gives 9 taps with the middle one at index
    // 4.
    std::vector<double> taps(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += taps[i + radius] = std::exp(-(i / spread) * (i / spread));
    // Dividing by the sum makes up for the tails cut off at the radius, so a flat area keeps its
    // value.
    for (double &tap : taps)
        tap /= sum;
    return taps;
}

// The plane convolved with taps across and then down; beyond the square
// the plane is 0.
std::vector<double> blurred(const std::vector<double> &plane, int side, const std::vector<double> &taps)
{
    // The number of taps must be odd, as gaussian makes it, for the middle one to fall on the
    // pixel itself.
    const int radius = static_cast<int>(taps.size()) / 2;
    std::vector<double> across(plane.size(), 0.0), result(plane.size(), 0.0);
    // A Gaussian splits into a pass across and one down: with 33 taps that is 66 products a pixel
    // instead of 1089. Taps beyond the edge are left out and the rest not scaled up, which is the
    // same as zeros there.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (int i = -radius; i <= radius; ++i)
                if (x + i >= 0 && x + i < side)
                    across[y * side + x] += taps[i + radius] * plane[y * side + x + i];
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (int i = -radius; i <= radius; ++i)
                if (y + i >= 0 && y + i < side)
                    result[y * side + x] += taps[i + radius] * across[(y + i) * side + x];
    return result;
}

// The sigma 1 blur: exp(-i^2 / 2), taps beyond 4 sigma weigh nothing.
const std::vector<double> &sigmaOne()
{
    // gaussian divides by the spread without the usual factor 2, so its spread is sigma times the
    // square root of 2. The last tap, at 4, is exp(-8), about 0.0003 of the middle one.
    static const std::vector<double> taps = gaussian(std::sqrt(2.0), 4);
    return taps;
}

// Zhang and Wandell's opponent colours of CIE XYZ: luminance, red-green,
// blue-yellow; and each one's spatial filter, a weighted sum of Gaussians
// whose spreads are in degrees.
constexpr double Opponent[3][3] = {{0.279, 0.72, -0.107}, {-0.449, 0.29, -0.077}, {0.086, -0.59, 0.501}};
struct Spread {
    double degrees, weight;
};
// In the order of Opponent's rows. Each row's weights sum to 1; the negative one takes away part
// of a wide surround.
const std::vector<Spread> Filters[3] = {
    {{0.05, 1.00327}, {0.225, 0.114416}, {7.0, -0.117686}},
    {{0.0685, 0.616725}, {0.826, 0.383275}},
    {{0.0920, 0.567885}, {0.6451, 0.432115}},
};
constexpr int FilterRadius = 16;  // pixels: the filters span about one degree

std::array<std::array<double, 3>, 3> inverse(const double m[3][3])
{
    // The determinant, expanded along the first row. It must not be 0.
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    std::array<std::array<double, 3>, 3> r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Taking the indices in a cycle gives each cofactor its sign without a separate
            // factor. For i = 0, j = 1 they are 2, 0, 1, 2, which gives m[2][1] * m[0][2] -
            // m[2][2] * m[0][1]. The rows come from j and the columns from i because the inverse
            // needs the transpose.
            const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
            r[i][j] = (m[a][c] * m[b][d] - m[a][d] * m[b][c]) / det;
        }
    return r;
}

}  // namespace

FaceError::FaceError(const QImage &crop)
    : m_crop(crop.convertToFormat(QImage::Format_ARGB32)),
      m_measured(static_cast<size_t>(m_crop.width()) * m_crop.height(), false)
{
    // A position outside the picture counts as not opaque, so pixels near its border drop out as
    // those near the circle's edge do.
    const auto opaque = [this](int x, int y) {
        return m_crop.valid(x, y) && qAlpha(m_crop.pixel(x, y)) >= IndexedPicture::OpaqueAlpha;
    };
    for (int y = 0; y < m_crop.height(); ++y)
        for (int x = 0; x < m_crop.width(); ++x) {
            // A pixel is measured when all those within a disc of radius Inset are opaque. With
            // Inset 3 the offset (2, 2) counts, as 8 <= 9, and (3, 1) does not, as 10 > 9.
            bool inside = true;
            for (int dy = -Inset; dy <= Inset && inside; ++dy)
                for (int dx = -Inset; dx <= Inset && inside; ++dx)
                    inside = dx * dx + dy * dy > Inset * Inset || opaque(x + dx, y + dy);
            m_measured[static_cast<size_t>(y) * m_crop.width() + x] = inside;
        }
}

template <typename Value>
FaceError::Planes FaceError::planes(const QImage &picture, Value value) const
{
    // One format for all, as a face read from a GIF may hold palette indices.
    const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32);
    Planes planes;
    for (Plane &plane : planes)
        plane.assign(m_measured.size(), 0.0);
    for (int y = 0; y < m_crop.height(); ++y)
        for (int x = 0; x < m_crop.width(); ++x) {
            // The crop's alpha decides, not the picture's own, so face and crop are black at the
            // same pixels and the surround adds no difference.
            if (qAlpha(m_crop.pixel(x, y)) < IndexedPicture::OpaqueAlpha)
                continue;
            const QRgb pixel = pixels.pixel(x, y);
            const size_t i = static_cast<size_t>(y) * m_crop.width() + x;
            planes[0][i] = value(qRed(pixel));
            planes[1][i] = value(qGreen(pixel));
            planes[2][i] = value(qBlue(pixel));
        }
    return planes;
}

double FaceError::rms(const Planes &face, const Planes &crop) const
{
    double sum = 0;
    // Counts each measured pixel once per channel, so the mean runs over the channels too.
    long count = 0;
    for (int c = 0; c < 3; ++c) {
        Plane difference(face[c].size());
        for (size_t i = 0; i < difference.size(); ++i)
            difference[i] = face[c][i] - crop[c][i];
        // Blurring is linear: the blurred difference is the difference of
        // the blurred pictures.
        const Plane blur = blurred(difference, m_crop.width(), sigmaOne());
        for (size_t i = 0; i < blur.size(); ++i)
            if (m_measured[i]) {
                sum += blur[i] * blur[i];
                ++count;
            }
    }
    // With no pixel measured the error is 0, not a division by zero.
    return count ? std::sqrt(sum / count) : 0.0;
}

double FaceError::codeValues(const QImage &face) const
{
    const auto code = [](int value) { return double(value); };
    return rms(planes(face, code), planes(m_crop, code));
}

double FaceError::light(const QImage &face) const
{
    // Scaled by 255 so that the result has the same range as codeValues.
    const auto light = [](int value) { return 255.0 * ScreenColour::light(value); };
    return rms(planes(face, light), planes(m_crop, light));
}

FaceError::Planes FaceError::opponentsBlurred(const QImage &picture) const
{
    const Planes rgb = planes(picture, [](int value) { return ScreenColour::light(value); });
    Planes opponents;
    for (int o = 0; o < 3; ++o) {
        opponents[o].assign(m_measured.size(), 0.0);
        for (size_t i = 0; i < m_measured.size(); ++i) {
            const auto xyz = ScreenColour::xyz(rgb[0][i], rgb[1][i], rgb[2][i]);
            opponents[o][i] = Opponent[o][0] * xyz[0] + Opponent[o][1] * xyz[1] + Opponent[o][2] * xyz[2];
        }
    }
    Planes result;
    for (int o = 0; o < 3; ++o) {
        result[o].assign(m_measured.size(), 0.0);
        double weights = 0;
        for (const Spread &spread : Filters[o]) {
            // Degrees become pixels: 0.05 x 33 is a spread of 1.65. The one of 7 degrees is 231
            // pixels, almost flat over the 33 taps.
            const Plane part =
                blurred(opponents[o], m_crop.width(), gaussian(spread.degrees * SamplesPerDegree, FilterRadius));
            for (size_t i = 0; i < part.size(); ++i)
                result[o][i] += spread.weight * part[i];
            weights += spread.weight;
        }
        // The weighted parts are divided by the sum of their weights, so a flat area keeps its
        // opponent colour whatever the weights.
        for (double &value : result[o])
            value /= weights;
    }
    return result;
}

double FaceError::spatialDeltaE(const QImage &face) const
{
    static const auto back = inverse(Opponent);
    // Back from opponent colours to XYZ, from which CIELAB is worked out. This must come after the
    // blur, which works on light.
    const auto lab = [](const Planes &opponents, size_t i) {
        double xyz[3];
        for (int c = 0; c < 3; ++c)
            xyz[c] = back[c][0] * opponents[0][i] + back[c][1] * opponents[1][i] + back[c][2] * opponents[2][i];
        return ScreenColour::labOfXyz(xyz[0], xyz[1], xyz[2]);
    };
    const Planes made = opponentsBlurred(face), wanted = opponentsBlurred(m_crop);
    double sum = 0;
    long count = 0;
    for (size_t i = 0; i < m_measured.size(); ++i)
        if (m_measured[i]) {
            const double e = ScreenColour::deltaE(lab(made, i), lab(wanted, i));
            sum += e * e;
            ++count;
        }
    return count ? std::sqrt(sum / count) : 0.0;
}

// Averages the light first and takes the lightness of the mean, as the eye does with fine dots.
// Half black and half white is a light of 0.5, a lightness of about 76, where the mean of the two
// lightnesses would be 50. At least one pixel must be measured, as the sums are divided by their
// count.
double FaceError::meanLightness(const QImage &face) const
{
    const Planes rgb = planes(face, [](int value) { return ScreenColour::light(value); });
    double sums[3] = {};
    long count = 0;
    for (size_t i = 0; i < m_measured.size(); ++i)
        if (m_measured[i]) {
            for (int c = 0; c < 3; ++c)
                sums[c] += rgb[c][i];
            ++count;
        }
    return ScreenColour::lab(sums[0] / count, sums[1] / count, sums[2] / count).l;
}
