#pragma once

#include "render/level_part.h"

#include <QRect>
#include <QRectF>

class PictureLevels;
class QImage;
class QPainter;

// Paints the user's picture for the screen and for the circle crop alike.
// The painter's origin is the workspace's inner top-left corner and its unit
// the logical pixel; the picture's place comes in twips.
//
// Zoomed out, the picture is drawn from the smallest of its levels
// (PictureLevels: its decoder's reduced decodes, area-averaged halvings
// below them) still at least as large as the drawn size, chosen
// in logical pixels so that the screen at any pixel ratio and the crop use
// the same one; zoomed in, from the picture itself. Only the part inside the
// painter's clip is drawn: set one, or the whole picture is.
class WorkspacePainter {
public:
    // Draws the picture into its whole-pixel rectangle (twips::toPixels: left,
    // top, width and height each to the nearest pixel, halves to even), from
    // the level kept, or with the clipped part of the level made on the spot
    // where none is. Smoothly scaled only when the level's size differs from
    // the drawn one, so at factor 1 every picture pixel lands on one device
    // pixel. False when the part of a level it needed could not be made (no
    // memory, or not among the pixels held): then nothing is drawn.
    static bool paint(QPainter &painter, const PictureLevels &levels, const QRectF &pictureTwips);
    // What a drawing clipped to clip (logical pixels) reads: the level it
    // draws from and the picture pixels that level's part covers, all a
    // picture held in part must cover. part is empty when it reads none.
    static LevelPart sourceRect(QSize pictureSize, const QRectF &pictureTwips, const QRectF &clip);
};
