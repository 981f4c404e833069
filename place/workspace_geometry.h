#pragma once

#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>

// The fixed layout of the workspace PRoot: its size, the circle frame
// ShapeTop, and the square the crop cuts out, for the view, the crop and the
// model alike. Places are measured from PRoot's inner top-left corner, though
// the circle is centred on its outer size. In pixels each of left, top,
// width and height is taken to a whole logical pixel on its own, halves to
// even.
class WorkspaceGeometry {
public:
    // PRoot's outer size, twips; the circle and the zoom anchor are placed
    // from it.
    static constexpr float RootWidth = 7245.0f;
    static constexpr float RootHeight = 6420.0f;
    // PRoot's inner area, inside its sunken border of 2 pixels (30 twips) a
    // side: 479 x 424 pixels.
    static constexpr float InnerWidth = RootWidth - 60;
    static constexpr float InnerHeight = RootHeight - 60;
    // Side of the circle frame.
    static constexpr float CircleSize = 3300.0f;
    // The circle's top-left corner, half of (outer size - side), fraction
    // kept: (1972.5, 1560).
    static constexpr float CircleLeft = (RootWidth - CircleSize) / 2;
    static constexpr float CircleTop = (RootHeight - CircleSize) / 2;
    // Side of the crop square: the crop buffer's 3300-twip box less a
    // 2-pixel border each way. It starts at the circle's corner.
    static constexpr float CropSize = 3240.0f;

    // The point zooms keep in place: half of PRoot's outer size, twips,
    // rounded half to even (3622, 3210).
    static QPoint zoomAnchor();

    static QSize rootPixels();
    static QRectF circleTwips();
    static QRect circlePixels();
    static QRectF cropTwips();
    static QRect cropPixels();
};
