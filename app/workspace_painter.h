#pragma once

#include <QRect>
#include <QRectF>

class QImage;
class QPainter;

// Paints the user's picture for the screen and for the circle crop alike.
// The painter's origin is the workspace's inner top-left corner and its unit
// the logical pixel; the picture's place comes in twips.
class WorkspacePainter {
public:
    // The whole-pixel rectangle the picture fills: left, top, width and height
    // each taken from twips to the nearest pixel, halves to even.
    static QRect targetRect(const QRectF &pictureTwips);

    // Draws the picture into targetRect(). Smoothly scaled only when that size
    // differs from the picture's own, so at factor 1 every picture pixel lands
    // on one device pixel. Only what the painter's clip shows is drawn.
    static void paint(QPainter &painter, const QImage &picture, const QRectF &pictureTwips);
};
