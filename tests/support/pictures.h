#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <vector>

// A picture of one colour.
QImage flatPicture(QSize size, const QColor &colour, QImage::Format format = QImage::Format_RGB32);
// Every pixel, row by row from the top-left.
std::vector<QRgb> pixelsOf(const QImage &image);
// The largest difference of one channel (alpha included) between two
// pictures' pixels; 256 when their sizes differ.
int largestChannelDifference(const QImage &a, const QImage &b);
// EXIF data as PNG and WebP hold it: a TIFF structure whose IFD0 holds the
// orientation alone (1 to 8; 0 for none of its entries), big-endian.
QByteArray exifOrientationData(int orientation);
