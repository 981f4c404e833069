#pragma once

#include <QtGlobal>

// The largest picture a header may claim, whatever its format and whatever
// part of it is decoded: 65535 pixels a side, 2^31 pixels in all. A header
// claiming more is refused before anything is decoded or allocated.
namespace headerLimit {

inline constexpr qint64 MaxSide = 65535;
inline constexpr qint64 MaxPixels = qint64(1) << 31;

inline constexpr bool fits(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width <= MaxSide && height <= MaxSide && width * height <= MaxPixels;
}

// The same, and its decoded picture, at four bytes a pixel, within byteLimit.
inline constexpr bool fits(qint64 width, qint64 height, qint64 byteLimit)
{
    return fits(width, height) && width * height * 4 <= byteLimit;
}

}  // namespace headerLimit
