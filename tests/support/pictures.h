#pragma once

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
