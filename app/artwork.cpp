/*
 * Gives picture sizes in logical pixels, plain grey pixmaps, an empty window icon and Qt's stock
 * cursors.
 */
#include "app/artwork.h"

// Stub until the artwork lands: blank pictures of the right sizes.
QSize Artwork::size(Picture picture)
{
    switch (picture) {
    case Picture::Minimise:
    case Picture::Close: return {20, 20};
    case Picture::Logo: return {72, 72};
    default: return {24, 24};
    }
}

QPixmap Artwork::pixmap(Picture picture, qreal devicePixelRatio)
{
    // At ratio 2 a 24 x 24 picture gets 48 x 48 device pixels; the ratio set next keeps its
    // laid-out size 24 x 24.
    QPixmap pm(size(picture) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::gray);
    return pm;
}

QIcon Artwork::windowIcon() { return {}; }
QCursor Artwork::openHandCursor() { return QCursor(Qt::OpenHandCursor); }
QCursor Artwork::grabbingHandCursor() { return QCursor(Qt::ClosedHandCursor); }
QCursor Artwork::linkCursor() { return QCursor(Qt::PointingHandCursor); }
