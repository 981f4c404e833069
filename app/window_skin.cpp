#include "app/window_skin.h"

// Stub until the artwork lands: a plain rectangle.
QImage WindowSkin::image()
{
    QImage img(Size, QImage::Format_ARGB32);
    img.fill(QColor(220, 237, 246));
    return img;
}

QRegion WindowSkin::mask(QSize) { return QRegion(QRect(QPoint(0, 0), Size)); }
