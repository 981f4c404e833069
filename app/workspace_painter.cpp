#include "app/workspace_painter.h"

#include "app/twips.h"

#include <QImage>
#include <QPainter>

QRect WorkspacePainter::targetRect(const QRectF &pictureTwips)
{
    return twips::toPixels(pictureTwips.left(), pictureTwips.top(), pictureTwips.width(), pictureTwips.height());
}

void WorkspacePainter::paint(QPainter &painter, const QImage &picture, const QRectF &pictureTwips)
{
    const QRect target = targetRect(pictureTwips);
    if (picture.isNull() || target.isEmpty())
        return;
    const bool smoothBefore = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, target.size() != picture.size());
    // drawImage clips to the device and the painter's clip: a zoomed photo
    // costs only the pixels that are shown, with no scaled copy of it.
    painter.drawImage(target, picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smoothBefore);
}
