/*
 * Takes sRGB codes to linear light, then to XYZ, then to CIELAB, where the distance between two
 * colours is the plain Euclidean one. Means are taken on the light, before the curved Lab step,
 * since light is what adds up in the eye.
 */
#include "support/screen_colour.h"

#include <cmath>

namespace {

// CIELAB's companding of a ratio to the white.
double labCurve(double ratio)
{
    constexpr double Epsilon = 216.0 / 24389.0, Kappa = 24389.0 / 27.0;
    // The straight piece near black meets the cube root at Epsilon, where both give 6/29.
    return ratio > Epsilon ? std::cbrt(ratio) : (Kappa * ratio + 16.0) / 116.0;
}

}  // namespace

double ScreenColour::light(double code)
{
    const double value = code / 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

std::array<double, 3> ScreenColour::xyz(double red, double green, double blue)
{
    return {0.4124564 * red + 0.3575761 * green + 0.1804375 * blue,
            0.2126729 * red + 0.7151522 * green + 0.0721750 * blue,
            0.0193339 * red + 0.1191920 * green + 0.9503041 * blue};
}

Lab ScreenColour::labOfXyz(double x, double y, double z)
{
    // The divisors are the sums of the X and Z rows in xyz(), so full red, green and blue give
    // exactly the white: L 100, a and b 0.
    const double fx = labCurve(x / 0.95047), fy = labCurve(y), fz = labCurve(z / 1.08883);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

Lab ScreenColour::lab(double red, double green, double blue)
{
    const auto [x, y, z] = xyz(red, green, blue);
    return labOfXyz(x, y, z);
}

Lab ScreenColour::labOf(QRgb colour) { return lab(light(qRed(colour)), light(qGreen(colour)), light(qBlue(colour))); }

Lab ScreenColour::meanLab(const QImage &image, const QRect &area)
{
    // Averaging codes or Lab values would give another colour: half black and half white is light
    // 0.5, about L 76, not 50. The area must be non-empty and lie inside the image.
    double sums[3] = {};
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            sums[0] += light(qRed(pixel));
            sums[1] += light(qGreen(pixel));
            sums[2] += light(qBlue(pixel));
        }
    const double count = static_cast<double>(area.width()) * area.height();
    return lab(sums[0] / count, sums[1] / count, sums[2] / count);
}

double ScreenColour::deltaE(const Lab &one, const Lab &other)
{
    return std::hypot(one.l - other.l, one.a - other.a, one.b - other.b);
}
