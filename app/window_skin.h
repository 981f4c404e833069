#pragma once

#include <QImage>
#include <QRegion>
#include <QSize>

// The drawn outline of the main window: 496 x 498 pixels with rounded
// corners, title band, tool band, frame and workspace field. Whatever the
// skin leaves uncovered is see-through.
class WindowSkin {
public:
    static constexpr QSize Size{496, 498};

    // The skin at 96 dpi, ARGB32, transparent outside its rounded corners.
    static QImage image();

    // The part of a window of the given size that is not see-through: the
    // skin's opaque pixels (the strips right and below the skin stay out).
    static QRegion mask(QSize windowSize);
};
