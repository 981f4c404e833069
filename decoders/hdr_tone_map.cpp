/*
 * Turns 16-bit PQ or HLG samples into 8-bit sRGB pixels. toSrgb first builds what every pixel
 * shares: a table from code value to light, one matrix from the source primaries to linear sRGB,
 * and the table of sRGB codes. The rows then run through parallelRows, reading those tables and
 * sharing one stop flag. Each pixel goes from light through the HLG display gain where needed,
 * then highlight compression, the matrix and the encoder. The compression comes before the matrix
 * because its luminance weights belong to the source primaries.
 */
#include "decoders/hdr_tone_map.h"

#include "base/image_memory.h"
#include "decoders/parallel_rows.h"

#include <array>
#include <atomic>
#include <cmath>
#include <vector>

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

Matrix product(const Matrix &a, const Matrix &b)
{
    Matrix out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                out[i][j] += a[i][k] * b[k][j];
    return out;
}

Matrix inverse(const Matrix &m)
{
    // The determinant must not be 0, so the three primaries may not lie on one line.
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Matrix out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The cofactor of m[j][i], by the cyclic rule.
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            // The cyclic indices already carry the cofactor's sign: out[0][1] becomes m[2][1] *
            // m[0][2] - m[2][2] * m[0][1], with no separate minus.
            out[i][j] = (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / det;
        }
    return out;
}

// Linear RGB of these primaries to CIE XYZ, white at Y = 1.
Matrix toXyz(const HdrToneMap::Primaries &p)
{
    const auto column = [](QPointF xy) {
        return std::array<double, 3>{xy.x() / xy.y(), 1.0, (1 - xy.x() - xy.y()) / xy.y()};
    };
    const std::array<double, 3> r = column(p.red), g = column(p.green), b = column(p.blue), w = column(p.white);
    const Matrix unscaled{{{r[0], g[0], b[0]}, {r[1], g[1], b[1]}, {r[2], g[2], b[2]}}};
    const Matrix inv = inverse(unscaled);
    Matrix out = unscaled;
    for (int c = 0; c < 3; ++c) {
        // Chromaticities fix only each column's direction. These scales make the columns add up to
        // the white point, so RGB (1, 1, 1) gives exactly the white, and the middle row holds the
        // luminance weights.
        const double scale = inv[c][0] * w[0] + inv[c][1] * w[1] + inv[c][2] * w[2];
        for (int row = 0; row < 3; ++row)
            out[row][c] *= scale;
    }
    return out;
}

const HdrToneMap::Primaries Srgb{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, {0.3127, 0.3290}};

// ST 2084's EOTF: a PQ sample (0 to 1) to nits.
double pqNits(double sample)
{
    constexpr double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128;
    constexpr double c1 = 3424.0 / 4096, c2 = 2413.0 / 4096 * 32, c3 = 2392.0 / 4096 * 32;
    const double p = std::pow(sample, 1 / m2);
    // The max keeps a negative base out of pow near black. At sample 1, p is 1 and both halves of
    // the fraction are 0.1640625, which gives 10000 nits.
    return 10000 * std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1 / m1);
}

// BT.2100's inverse HLG OETF: a sample (0 to 1) to scene light (0 to 1).
double hlgScene(double sample)
{
    constexpr double a = 0.17883277, b = 1 - 4 * a, c = 0.55991073;
    // The two branches meet at 0.5, where both give 1/12.
    return sample <= 0.5 ? sample * sample / 3 : (std::exp((sample - c) / a) + b) / 12;
}

// The sRGB curve over linear light 0 to 1, finely enough for 8-bit codes
// in the shadows, where the curve is steepest.
class SrgbEncoder {
public:
    // Near black one step moves the result by 12.92 * 255 / 16384, about 0.2 of a code, so no
    // 8-bit code is skipped.
    static constexpr int Steps = 1 << 14;
    SrgbEncoder() : m_codes(Steps + 1)
    {
        for (int i = 0; i <= Steps; ++i) {
            const double v = double(i) / Steps;
            const double encoded = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
            m_codes[i] = quint8(std::lround(encoded * 255));
        }
    }
    // The clamp is also where colours outside the sRGB gamut, and light above white, are cut off.
    // Linear 1 reaches index Steps, hence the extra table entry.
    quint8 code(float linear) const { return m_codes[size_t(std::lround(std::clamp(linear, 0.0f, 1.0f) * Steps))]; }

private:
    std::vector<quint8> m_codes;
};

}  // namespace

QImage HdrToneMap::toSrgb(const quint16 *samples, qsizetype stride, QSize size, int bits, bool alpha, Curve curve,
                          const Primaries &primaries, const DecodeRequest &request)
{
    QImage image = ImageMemory::allocate(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull() || bits < 1 || bits > 16)
        return {};
    // Each code value's light: for PQ in units of the reference white, for
    // HLG scene light, which the OOTF below takes to display light.
    const int top = (1 << bits) - 1;
    // One entry per code value, 1024 for 10 bits, spares each pixel the pow and exp calls.
    std::vector<float> light(size_t(top) + 1);
    for (int v = 0; v <= top; ++v)
        light[size_t(v)] =
            float(curve == Curve::Pq ? pqNits(double(v) / top) / ReferenceWhiteNits : hlgScene(double(v) / top));
    const Matrix sourceToXyz = toXyz(primaries);
    // The right-hand matrix applies first: source RGB to XYZ, then XYZ to sRGB. There is no
    // adaptation between differing white points.
    const Matrix toSrgbLinear = product(inverse(toXyz(Srgb)), sourceToXyz);
    const std::array<double, 3> luminance = sourceToXyz[1];
    const SrgbEncoder encoder;
    constexpr double White = PeakNits / ReferenceWhiteNits;
    constexpr double HlgGamma = 1.2;
    const int channels = alpha ? 4 : 3;
    std::atomic_bool stopped = false;

    parallelRows(size.height(), [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            if (request.isCancelled()) {
                stopped = true;
                return;
            }
            const quint16 *in = samples + y * stride;
            auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < size.width(); ++x, in += channels) {
                // Codes above top would index past the table, so they count as top.
                double rgb[3] = {light[std::min<int>(in[0], top)], light[std::min<int>(in[1], top)],
                                 light[std::min<int>(in[2], top)]};
                double lum = luminance[0] * rgb[0] + luminance[1] * rgb[1] + luminance[2] * rgb[2];
                if (curve == Curve::Hlg && lum > 0) {
                    // One gain for all three channels keeps their ratios, and lum takes the same
                    // gain to stay in step with them. Scene luminance 1 becomes 1000 / 203, about
                    // 4.93.
                    const double ootf = PeakNits / ReferenceWhiteNits * std::pow(lum, HlgGamma - 1);
                    for (double &c : rgb)
                        c *= ootf;
                    lum *= ootf;
                }
                if (lum > 0) {
                    // With lum equal to White the scale is 1 / White, so 1000 nits lands on 1; a
                    // lum of 1 becomes about 0.52. The guard leaves black as it is.
                    const double scale = (1 + lum / (White * White)) / (1 + lum);
                    for (double &c : rgb)
                        c *= scale;
                }
                float mapped[3];
                for (int c = 0; c < 3; ++c)
                    mapped[c] =
                        float(toSrgbLinear[c][0] * rgb[0] + toSrgbLinear[c][1] * rgb[1] + toSrgbLinear[c][2] * rgb[2]);
                // Alpha is scaled linearly, with half of top added to round: 512 of 1023 gives
                // 128.
                const int a = alpha ? int((std::min<int>(in[3], top) * 255 + top / 2) / top) : 255;
                out[x] = qRgba(encoder.code(mapped[0]), encoder.code(mapped[1]), encoder.code(mapped[2]), a);
            }
        }
    });
    // Some rows may never have been written, so the whole picture is dropped.
    if (stopped)
        return {};
    return image;
}
