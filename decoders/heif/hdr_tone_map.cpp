#include "decoders/heif/hdr_tone_map.h"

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
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Matrix out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The cofactor of m[j][i], by the cyclic rule.
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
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
        const double scale = inv[c][0] * w[0] + inv[c][1] * w[1] + inv[c][2] * w[2];
        for (int row = 0; row < 3; ++row)
            out[row][c] *= scale;
    }
    return out;
}

const HdrToneMap::Primaries Srgb{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, {0.3127, 0.3290}};

// ST 2084's EOTF and its inverse: a PQ sample (0 to 1) and nits.
constexpr double PqM1 = 2610.0 / 16384, PqM2 = 2523.0 / 4096 * 128;
constexpr double PqC1 = 3424.0 / 4096, PqC2 = 2413.0 / 4096 * 32, PqC3 = 2392.0 / 4096 * 32;
double pqNits(double sample)
{
    const double p = std::pow(sample, 1 / PqM2);
    return 10000 * std::pow(std::max(p - PqC1, 0.0) / (PqC2 - PqC3 * p), 1 / PqM1);
}
double pqSample(double nits)
{
    const double p = std::pow(std::max(nits, 0.0) / 10000, PqM1);
    return std::pow((PqC1 + PqC2 * p) / (1 + PqC3 * p), PqM2);
}

// BT.2100's inverse HLG OETF: a sample (0 to 1) to scene light (0 to 1).
double hlgScene(double sample)
{
    constexpr double a = 0.17883277, b = 1 - 4 * a, c = 0.55991073;
    return sample <= 0.5 ? sample * sample / 3 : (std::exp((sample - c) / a) + b) / 12;
}

// BT.2390's EETF from the master's range to the SDR display's, in PQ
// samples normalised to the master's peak, no black lift.
double eetfNits(double nits)
{
    const double masterPeak = pqSample(HdrToneMap::MasterPeakNits);
    const double maxLum = pqSample(HdrToneMap::SdrWhiteNits) / masterPeak;
    const double knee = 1.5 * maxLum - 0.5;
    const double e1 = std::min(pqSample(nits) / masterPeak, 1.0);
    double e2 = e1;
    if (e1 > knee) {
        const double t = (e1 - knee) / (1 - knee), t2 = t * t, t3 = t2 * t;
        e2 = (2 * t3 - 3 * t2 + 1) * knee + (t3 - 2 * t2 + t) * (1 - knee) + (-2 * t3 + 3 * t2) * maxLum;
    }
    return pqNits(e2 * masterPeak);
}

// The EETF as a gain on luminance, tabled over the square root of the
// luminance (fine in the shadows, where the gain is one anyway).
class EetfGain {
public:
    static constexpr int Steps = 1 << 14;
    static constexpr double TopNits = 10000;
    EetfGain() : m_gains(Steps + 1)
    {
        m_gains[0] = 1;
        for (int i = 1; i <= Steps; ++i) {
            const double root = double(i) / Steps, nits = root * root * TopNits;
            m_gains[size_t(i)] = float(eetfNits(nits) / nits);
        }
    }
    double of(double nits) const
    {
        const double root = std::sqrt(std::clamp(nits / TopNits, 0.0, 1.0));
        return m_gains[size_t(std::lround(root * Steps))];
    }

private:
    std::vector<float> m_gains;
};

// The sRGB curve over linear light 0 to 1, finely enough for 8-bit codes
// in the shadows, where the curve is steepest.
class SrgbEncoder {
public:
    static constexpr int Steps = 1 << 14;
    SrgbEncoder() : m_codes(Steps + 1)
    {
        for (int i = 0; i <= Steps; ++i) {
            const double v = double(i) / Steps;
            const double encoded = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
            m_codes[i] = quint8(std::lround(encoded * 255));
        }
    }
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
    // Each code value's light: for PQ display light in nits, for HLG scene
    // light, which the OOTF below takes to display light.
    const int top = (1 << bits) - 1;
    std::vector<float> light(size_t(top) + 1);
    for (int v = 0; v <= top; ++v)
        light[size_t(v)] = float(curve == Curve::Pq ? pqNits(double(v) / top) : hlgScene(double(v) / top));
    const Matrix sourceToXyz = toXyz(primaries);
    const Matrix toSrgbLinear = product(inverse(toXyz(Srgb)), sourceToXyz);
    const std::array<double, 3> luminance = sourceToXyz[1];
    const SrgbEncoder encoder;
    const EetfGain eetf;
    constexpr double HlgGamma = 1.2;
    const int channels = alpha ? 4 : 3;
    // Taken once: bits() may detach, which no two threads may do at once.
    uchar *const pixels = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    std::atomic_bool stopped = false;
    parallelRows(size.height(), [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            if (request.isCancelled()) {
                stopped = true;
                return;
            }
            const quint16 *in = samples + y * stride;
            auto *out = reinterpret_cast<QRgb *>(pixels + y * bytesPerLine);
            for (int x = 0; x < size.width(); ++x, in += channels) {
                double rgb[3] = {light[std::min<int>(in[0], top)], light[std::min<int>(in[1], top)],
                                 light[std::min<int>(in[2], top)]};
                const double luma = luminance[0] * rgb[0] + luminance[1] * rgb[1] + luminance[2] * rgb[2];
                const double ootf = curve == Curve::Hlg ? MasterPeakNits * std::pow(luma, HlgGamma - 1) : 1;
                const double nits = luma * ootf;
                const double scale = ootf * eetf.of(nits) / SdrWhiteNits;
                for (double &c : rgb)
                    c *= scale;
                float mapped[3];
                for (int c = 0; c < 3; ++c)
                    mapped[c] =
                        float(toSrgbLinear[c][0] * rgb[0] + toSrgbLinear[c][1] * rgb[1] + toSrgbLinear[c][2] * rgb[2]);
                const int a = alpha ? int((std::min<int>(in[3], top) * 255 + top / 2) / top) : 255;
                out[x] = qRgba(encoder.code(mapped[0]), encoder.code(mapped[1]), encoder.code(mapped[2]), a);
            }
        }
    });
    if (stopped)
        return {};
    return image;
}
