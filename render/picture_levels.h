#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <atomic>
#include <vector>

// The halvings of a picture, for drawing it zoomed out without aliasing.
// Level n is the picture reduced 2^n times each way, ceil(size / 2^n)
// pixels (size()). Level 0 is the picture itself.
//
// Which pixels a level holds is one rule, the same for the window and for
// tessaly-export, so that both write the same face: levels 1 to d, where d
// is the depth the picture's decoder reduces by itself (depth()), are the
// decoder's own reduced decodes, the sources; a deeper level n > d is made
// of source d: each of its pixels is the rounded mean of the 2^(n-d) x
// 2^(n-d) block of source d pixels it covers (fewer at the right and bottom
// when the size does not divide). A JPEG of one scan has d = 3, libjpeg's
// DCT-scaled decodes at 1/2, 1/4 and 1/8 (PictureDecoder::reducedLevels);
// a picture without reduced decodes has d = 0, and every level is the box
// means of the picture. The levels of a picture the user turned are its
// sources turned, and the box means of source d turned. A level is a
// function of its source alone, so a part made on its own equals the same
// part of the whole level.
//
// An object is immutable: the sources and the levels it was built with.
// Made from sources alone it keeps no deeper level, and a drawing makes the
// part it needs on the spot; build() keeps every level a drawing can use. A
// source may also be held only in part, decoded for a single drawing that
// reads no pixel outside it, or not at all when that drawing does not read
// it.
//
// Units: pixels of the picture and of the level.
class PictureLevels {
public:
    // Enough for a side of 65535 pixels to come down to one.
    static constexpr int MaxLevel = 16;
    // The first level build() keeps. Level 1 would take a quarter of the
    // picture's memory again, while the part of it a drawing shows is made
    // from at most four times the workspace's pixels, in about a millisecond.
    // (A decoder's level 1 is a source, held whole by those who hold it.)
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
    // The sources with every level from max(FirstKept, depth() + 1) down to
    // deepestLevel(), all made in one pass over the deepest source, which
    // must be whole. Gives up, keeping no level, once cancel is set. A level
    // the memory is not there for is not kept.
    static PictureLevels build(const PictureLevels &sources, const std::atomic_bool *cancel = nullptr);

    // A source: a level's pixels, all or part of them, their top-left
    // corner at origin (that level's pixels); null when not held.
    struct Source {
        QImage pixels;
        QPoint origin;
    };

    PictureLevels() = default;
    // The picture with no level kept. Implicit: a picture is drawn and cut
    // the same way whether its levels are kept or not.
    PictureLevels(const QImage &picture);  // NOLINT(google-explicit-constructor)
    // Only these pixels of a picture of pictureSize, their top-left corner
    // at origin; no level kept.
    PictureLevels(const QImage &part, QPoint origin, QSize pictureSize);
    // The sources of levels 0 to sources.size() - 1 of a picture of
    // pictureSize; no deeper level kept.
    PictureLevels(QSize pictureSize, std::vector<Source> sources);

    // The same levels of the picture turned by quarter turns clockwise: each
    // source held turned, no deeper level kept. Null (no picture, size
    // empty) when the memory is not there.
    PictureLevels turned(int quarterTurns) const;

    // The picture's pixels held (all of them unless made from a part; none
    // when only a reduced source is held), and where they lie in the picture.
    const QImage &picture() const { return m_sources.front().pixels; }
    QPoint origin() const { return m_sources.front().origin; }
    // Whether no source holds a pixel (a drawing has nothing to draw from).
    bool isNull() const;
    // The deepest level that is a source.
    int depth() const { return int(m_sources.size()) - 1; }
    const Source &source(int n) const { return m_sources[size_t(n)]; }
    // The whole picture's size.
    QSize size() const { return m_size; }
    // The part region (level pixels, inside the level) of level n, made
    // from the pixels held of source min(n, depth()). RGB32 and grey stay as
    // they are; other formats come out premultiplied. Null when the memory
    // is not there or the pixels held do not cover it.
    QImage make(int n, const QRect &region) const;
    // The whole of level n when kept or a whole source, else null.
    const QImage &level(int n) const;
    // Whether every source is whole and every level build() keeps is kept.
    bool complete() const;

    // Whether source n (at most depth()) is held whole.
    bool isWhole(int n) const;
    // The same sources with source n (at most depth()) replaced; no deeper
    // level kept.
    PictureLevels withSource(int n, const Source &source) const;

private:
    QSize m_size;
    std::vector<Source> m_sources{1};  // level n at n, 0 to depth()
    std::vector<QImage> m_levels;  // level n at n - depth() - 1
};
