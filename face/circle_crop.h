#pragma once

#include "render/picture_levels.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QRegion>

// The crop buffer: cuts the circle of the workspace out of the picture.
//
// result() is a persistent 216 x 216 ARGB32 picture (at 15 twips to the pixel)
// that is fully transparent black from construction. Each crop replaces the
// pixels inside the square's inscribed ellipse; those outside it are never
// touched. Inside the ellipse, whatever the picture does not cover is
// transparent black too, so the encoder makes it the transparent colour while
// dark photo pixels stay opaque.
class CircleCrop {
public:
    CircleCrop();

    // Renders the picture at its place and size (twips, relative to the
    // workspace's inner top-left) over nothing, at device pixel ratio 1, and
    // copies the ellipse of the crop square (WorkspaceGeometry) into result().
    // Uses the levels picture keeps, and makes the part it needs of any other.
    // False, and the result left as it was, when that part could not be made.
    bool crop(const PictureLevels &picture, const QRectF &pictureTwips);

    const QImage &result() const { return m_result; }
    // The pixels of result() every crop replaces: the inscribed ellipse, in
    // result()'s pixels.
    static const QRegion &circle();

private:
    QImage m_result;
};
