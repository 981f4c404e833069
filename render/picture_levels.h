#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <atomic>
#include <vector>

// The area-averaged halvings of a picture, for drawing it zoomed out without
// aliasing. Level n is the picture reduced 2^n times each way: each of its
// pixels is the rounded mean of the 2^n x 2^n block of picture pixels it
// covers (fewer at the right and bottom when the size does not divide).
// Level 0 is the picture itself. A level is a function of the picture alone,
// so a part made on its own equals the same part of the whole level.
//
// An object is immutable: the picture and the levels it was built with.
// Made from a picture alone it keeps no level, and a drawing makes the part
// it needs on the spot; build() keeps every level a drawing can use. It may
// also hold only a part of a picture, decoded for a single drawing that
// reads no pixel outside it.
//
// Units: pixels of the picture and of the level.
class PictureLevels {
public:
    // Enough for a side of 65535 pixels to come down to one.
    static constexpr int MaxLevel = 16;
    // The first level build() keeps. Level 1 would take a quarter of the
    // picture's memory again, while the part of it a drawing shows is made
    // from at most four times the workspace's pixels, in about a millisecond.
    static constexpr int FirstKept = 2;

    // The level to draw a picture of pictureSize into drawnSize: the deepest
    // one still at least as large as the drawn size, give or take the half
    // pixel that rounding the drawn size may add.
    static int levelFor(QSize pictureSize, QSize drawnSize);
    // The deepest level any drawing of a picture this size can ask for.
    static int deepestLevel(QSize pictureSize);
    // The exact extent of level n, fractions kept; the level has as many
    // pixels as this rounded up (size()).
    static QSizeF extent(QSize pictureSize, int level);
    static QSize size(QSize pictureSize, int level);
    // The picture with every level from FirstKept down to deepestLevel(), all
    // made in one pass over the picture. Gives up, keeping no level, once cancel is set.
    // A level the memory is not there for is not kept.
    static PictureLevels build(const QImage &picture, const std::atomic_bool *cancel = nullptr);

    PictureLevels() = default;
    // The picture with no level kept. Implicit: a picture is drawn and cut
    // the same way whether its levels are kept or not.
    PictureLevels(const QImage &picture);  // NOLINT(google-explicit-constructor)
    // Only these pixels of a picture of pictureSize, their top-left corner
    // at origin; no level kept.
    PictureLevels(const QImage &part, QPoint origin, QSize pictureSize);

    // The picture's pixels held (all of them unless made from a part), and
    // where they lie in the picture.
    const QImage &picture() const { return m_picture; }
    QPoint origin() const { return m_origin; }
    // The whole picture's size.
    QSize size() const { return m_size; }
    // The part region (level pixels, inside the level) of level n, made
    // from the pixels held. RGB32 and grey stay as they are; other formats
    // come out premultiplied. Null when the memory is not there or the
    // pixels held do not cover it.
    QImage make(int n, const QRect &region) const;
    // The whole of level n when kept (level 0 always is), else null.
    const QImage &level(int n) const;
    // Whether every level build() keeps is kept.
    bool complete() const;

private:
    QImage m_picture;
    QPoint m_origin;
    QSize m_size;
    std::vector<QImage> m_levels;  // level n at n - 1
};
