#pragma once

#include <QImage>
#include <QRegion>
#include <QSize>

// The drawn outline of the main window: 496 x 498 pixels with rounded
// corners, title band, tool band, frame and workspace field. Whatever the
// skin leaves uncovered is see-through.
//
// All coordinates are logical pixels (96 dpi), rows and columns counted
// from 0 at the skin's top-left corner.
class WindowSkin {
public:
    static constexpr QSize Size{496, 498};

    // The skin, ARGB32, transparent outside its rounded corners. At a device
    // pixel ratio above 1 each skin pixel becomes a block of device pixels
    // (nearest neighbour keeps the hard lines) and the image carries that
    // ratio, so it paints at the same logical size.
    static QImage image(qreal devicePixelRatio = 1.0);

    // The part of a window of the given size that is not see-through: the
    // skin's opaque pixels (the strips right and below the skin stay out).
    // In logical pixels, whatever the device pixel ratio.
    static QRegion mask(QSize windowSize);
};
