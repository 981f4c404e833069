#pragma once

#include <QImage>

// Error diffusion onto the colour cube: the opaque pixels of a picture become
// cube colours whose neighbourhoods average to the picture's own, so the
// encoder maps each of them to itself instead of posterising the picture.
class CubeDither {
public:
    // A copy of picture (any format, read as ARGB32) in ARGB32: pixels the
    // encoder's alpha rule counts as opaque become opaque cube colours, the
    // others transparent black. No error flows into or out of a transparent
    // pixel. The same picture always gives the same pixels.
    static QImage dither(const QImage &picture);
};
