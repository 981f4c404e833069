#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

// A picture of one colour.
QImage flatPicture(QSize size, const QColor &colour, QImage::Format format = QImage::Format_RGB32);
