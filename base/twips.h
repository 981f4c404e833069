#pragma once

#include <QRect>
#include <QRectF>
#include <cmath>

// Window layout is measured in twips: 15 twips to the pixel at 96 dpi.
// Every fractional value taken to a whole number goes to the nearest
// integer, halves to the even neighbour (3622.5 -> 3622, 131.5 -> 132).
namespace twips {

inline constexpr double PerPixel = 15.0;

// Nearest integer, ties to even (the FPU's default rounding mode).
inline long long roundHalfEven(double value) { return std::llrint(value); }

// A twip length or position as whole logical pixels.
inline int toPixels(double twipValue) { return static_cast<int>(roundHalfEven(twipValue / PerPixel)); }

// A rectangle given in twips, as whole logical pixels. Each of left, top,
// width and height is converted on its own, as the layout rule says.
inline QRect toPixels(double left, double top, double width, double height)
{
    return {toPixels(left), toPixels(top), toPixels(width), toPixels(height)};
}

inline QRect toPixels(const QRectF &twipRect)
{
    return toPixels(twipRect.left(), twipRect.top(), twipRect.width(), twipRect.height());
}

}  // namespace twips
