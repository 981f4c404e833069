#pragma once

#include <QImage>
#include <QRect>
#include <array>

// Colours as a screen shows them, for judging faces: from a normal distance
// the eye sees a dithered area as the mean of its pixels' light. Written
// apart from the dither's own tables, so that it checks them. sRGB with a
// D65 white.
struct Lab {
    double l = 0, a = 0, b = 0;
};

class ScreenColour {
public:
    // The light of an sRGB code value (0 to 255), 0 to 1.
    static double light(double code);
    // CIE XYZ (white's Y 1) of light red, green and blue (each 0 to 1).
    static std::array<double, 3> xyz(double red, double green, double blue);
    static Lab labOfXyz(double x, double y, double z);
    // CIELAB of light red, green and blue.
    static Lab lab(double red, double green, double blue);
    static Lab labOf(QRgb colour);
    // CIELAB of the mean light of the area's pixels.
    static Lab meanLab(const QImage &image, const QRect &area);
    static double deltaE(const Lab &one, const Lab &other);
};
