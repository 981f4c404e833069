#include "support/pictures.h"

QImage flatPicture(QSize size, const QColor &colour, QImage::Format format)
{
    QImage image(size, format);
    image.fill(colour);
    return image;
}
