/*
 * Makes flat pictures and a minimal EXIF block, and compares two pictures by reading both into
 * pixel lists of the same order.
 */
#include "support/pictures.h"

#include <algorithm>
#include <cstdlib>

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

int largestChannelDifference(const QImage &a, const QImage &b)
{
    // The loop below indexes both lists alike, so the sizes must match; 256 lies above any real
    // difference, which is at most 255.
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    const std::vector<QRgb> x = pixelsOf(a), y = pixelsOf(b);
    // The channels are cast to int before subtracting, as unsigned values would wrap when b's is
    // the larger.
    for (size_t i = 0; i < x.size(); ++i)
        for (int shift : {0, 8, 16, 24})
            largest = std::max(largest, std::abs(int(x[i] >> shift & 0xFF) - int(y[i] >> shift & 0xFF)));
    return largest;
}

QByteArray exifOrientationData(int orientation)
{
    // "MM", 42, IFD0 at 8: one entry, Orientation (0x0112), SHORT, count 1,
    // the value; no next IFD.
    const char tiff[] = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, char(orientation),
                         0,   0,   0, 0,  0, 0, 0, 0};
    // The length is passed because the data holds zero bytes, at which a plain C string would end.
    return QByteArray(tiff, sizeof tiff);
}
