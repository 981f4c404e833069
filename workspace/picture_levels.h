#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QSizeF>

// The area-averaged halvings of a picture, for drawing it zoomed out without
// aliasing. Level n is the picture reduced 2^n times each way: each of its
// pixels is the mean of the 2^n x 2^n block of picture pixels it covers
// (fewer at the right and bottom when the size does not divide). Level 0 is
// the picture itself. A level is a function of the picture alone, so a part
// made on its own equals the same part of the whole level.
//
// An object keeps one picture and the one level last asked for: it is made
// when a zoom first needs it and dropped when another level is needed.
//
// Units: pixels of the picture and of the level.
class PictureLevels {
public:
    // Blocks up to 16 x 16 pixels: the smallest zoom needs only 4 x 4.
    static constexpr int MaxLevel = 4;

    // The level to draw a picture of pictureSize into drawnSize: the deepest
    // one still at least as large as the drawn size, give or take the half
    // pixel that rounding the drawn size may add.
    static int levelFor(QSize pictureSize, QSize drawnSize);
    // The exact extent of level n, fractions kept; the level has as many
    // pixels as this rounded up.
    static QSizeF extent(QSize pictureSize, int level);
    // The part region (level pixels, inside the level) of level n of picture.
    // RGB32 and grey stay as they are; other formats come out premultiplied.
    static QImage make(const QImage &picture, int level, const QRect &region);

    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }
    // The whole of level n, made on first use; any other level kept is
    // dropped first (level 0 keeps none).
    const QImage &level(int n) const;

private:
    QImage m_picture;
    mutable int m_levelNumber = 0;
    mutable QImage m_level;  // level m_levelNumber of m_picture once made, when not 0
};
