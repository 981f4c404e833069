/*
 * Works out the layout from the header's constants on each call; the pixel rectangles are
 * converted from the twip ones.
 */
#include "place/workspace_geometry.h"

#include "base/twips.h"

QPoint WorkspaceGeometry::zoomAnchor()
{
    return {static_cast<int>(twips::roundHalfEven(RootWidth / 2.0)),
            static_cast<int>(twips::roundHalfEven(RootHeight / 2.0))};
}

QSize WorkspaceGeometry::rootPixels() { return {twips::toPixels(RootWidth), twips::toPixels(RootHeight)}; }

QRectF WorkspaceGeometry::circleTwips() { return {CircleLeft, CircleTop, CircleSize, CircleSize}; }

// The left edge, 1972.5 / 15 = 131.5, is a tie and goes to the even 132.
QRect WorkspaceGeometry::circlePixels() { return twips::toPixels(circleTwips()); }

QRectF WorkspaceGeometry::cropTwips() { return {CircleLeft, CircleTop, CropSize, CropSize}; }

QRect WorkspaceGeometry::cropPixels() { return twips::toPixels(cropTwips()); }
