#include "render/workspace_painter.h"

#include "base/twips.h"
#include "render/picture_levels.h"

#include <QColorSpace>
#include <QImage>
#include <QPainter>
#include <cmath>

namespace {

// Level pixels drawn beyond the clip on each side, so that smooth scaling
// at the clip's edge reads the same neighbours as a drawing of the whole.
constexpr int Margin = 2;

// What to draw: which level, the part of it the clip shows (level pixels),
// and where that part goes (logical pixels).
struct Plan {
    int level = 0;
    QRect part;  // whole level pixels
    QRectF source;  // part, cut to the level's exact extent
    QRectF target;
    bool scaled = false;
};

// False when nothing of the picture is visible. clip: null for none.
bool plan(const QRectF *clip, QSize pictureSize, const QRectF &pictureTwips, Plan &p)
{
    const QRect target = twips::toPixels(pictureTwips);
    if (pictureSize.isEmpty() || target.isEmpty())
        return false;
    const QRectF visible = clip ? *clip & QRectF(target) : QRectF(target);
    if (visible.isEmpty())
        return false;

    p.level = PictureLevels::levelFor(pictureSize, target.size());
    const QSizeF extent = PictureLevels::extent(pictureSize, p.level);
    const double sx = target.width() / extent.width();
    const double sy = target.height() / extent.height();
    const QRect levelRect(0, 0, int(std::ceil(extent.width())), int(std::ceil(extent.height())));
    const QPointF from = (visible.topLeft() - QPointF(target.topLeft()));
    const QPointF to = (visible.bottomRight() - QPointF(target.topLeft()));
    p.part = QRect(QPoint(int(std::floor(from.x() / sx)) - Margin, int(std::floor(from.y() / sy)) - Margin),
                   QPoint(int(std::ceil(to.x() / sx)) + Margin - 1, int(std::ceil(to.y() / sy)) + Margin - 1)) &
             levelRect;
    if (p.part.isEmpty())
        return false;
    p.source = QRectF(p.part) & QRectF(QPointF(0, 0), extent);
    p.target = QRectF(target.left() + p.source.left() * sx, target.top() + p.source.top() * sy, p.source.width() * sx,
                      p.source.height() * sy);
    p.scaled = sx != 1.0 || sy != 1.0;
    return true;
}

// The pixels of image within rect (image's own), shared, not copied; those
// of pixels smaller than a byte, which a row cannot start amid, copied.
QImage viewOf(const QImage &image, const QRect &rect)
{
    if (image.depth() < 8)
        return image.copy(rect);
    QImage view(image.constBits() + rect.y() * image.bytesPerLine() + rect.x() * (image.depth() / 8), rect.width(),
                rect.height(), image.bytesPerLine(), image.format());
    view.setColorTable(image.colorTable());
    view.setColorSpace(image.colorSpace());
    return view;
}

// image holds the level's pixels from origin on. Qt is handed only the
// held pixels of the part, at the part's own coordinates: its smooth scaling
// rounds differently far from an image's corner (past 32767 pixels), and a
// whole level must draw as a part of it decoded alone.
void draw(QPainter &painter, const Plan &p, const QImage &image, QPoint origin)
{
    const QRect held = p.part & QRect(origin, image.size());
    if (held.isEmpty())
        return;
    const bool smoothBefore = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, p.scaled);
    // drawImage reads no more than is held.
    painter.drawImage(p.target, viewOf(image, held.translated(-origin)), p.source.translated(-held.topLeft()));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smoothBefore);
}

}  // namespace

bool WorkspacePainter::paint(QPainter &painter, const PictureLevels &levels, const QRectF &pictureTwips)
{
    const QRectF clip = painter.clipBoundingRect();
    Plan p;
    if (!plan(painter.hasClipping() ? &clip : nullptr, levels.size(), pictureTwips, p))
        return true;
    if (p.level <= levels.depth()) {
        // A source, whole or in part.
        const PictureLevels::Source &source = levels.source(p.level);
        if (source.pixels.isNull())
            return false;
        draw(painter, p, source.pixels, source.origin);
        return true;
    }
    if (const QImage &kept = levels.level(p.level); !kept.isNull()) {
        draw(painter, p, kept, QPoint(0, 0));
        return true;
    }
    const QImage part = levels.make(p.level, p.part);
    if (part.isNull())
        return false;
    draw(painter, p, part, p.part.topLeft());
    return true;
}

LevelPart WorkspacePainter::sourceRect(QSize pictureSize, const QRectF &pictureTwips, const QRectF &clip)
{
    Plan p;
    if (!plan(&clip, pictureSize, pictureTwips, p))
        return {};
    const int block = 1 << p.level;
    return {QRect(p.part.topLeft() * block, p.part.size() * block) & QRect(QPoint(0, 0), pictureSize), p.level};
}
