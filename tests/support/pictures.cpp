#include "support/pictures.h"

QImage flatPicture(QSize size, const QColor &colour, QImage::Format format)
{
    QImage image(size, format);
    image.fill(colour);
    return image;
}

std::vector<QRgb> pixelsOf(const QImage &image)
{
    std::vector<QRgb> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.push_back(image.pixel(x, y));
    return out;
}
