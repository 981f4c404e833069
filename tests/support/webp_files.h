#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <utility>
#include <vector>

// The picture encoded with libwebp: lossless (RGB kept exactly under
// transparent pixels too), or lossy at the quality, its alpha lossless.
QByteArray webpFile(const QImage &picture, int quality = -1);

// The file with a container chunk added (for instance "EXIF", "ICCP").
QByteArray webpWithChunk(const QByteArray &webp, const char fourcc[4], const QByteArray &data);

// An animation on a canvas of the size: each frame a picture at an even
// place, losslessly encoded, shown for 100 ms.
QByteArray webpAnimation(QSize canvas, const std::vector<std::pair<QImage, QPoint>> &frames);

// A lossless bitstream, written by hand, in which every pixel is the colour
// at no cost: its five codes each of one symbol, so the pixels take no bits.
QByteArray uniformLosslessWebp(QSize size, QRgb colour);
