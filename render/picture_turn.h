#pragma once

#include <QImage>
#include <QImageIOHandler>

// A picture's own pixels turned by quarter turns, for the photos whose
// orientation tag is missing or wrong. A 48 MP picture turns in well under
// a tenth of a second: the 32-bit formats the decoders give are turned in
// tiles that stay in the cache, on a few threads, into memory from
// ImageMemory.
class PictureTurn {
public:
    // quarterTurns clockwise, any whole number (-1 is one anticlockwise);
    // a null image when the memory is not there.
    static QImage turned(const QImage &picture, int quarterTurns);
    // The picture with a file's orientation applied, as Qt's readers apply
    // it: mirrored or flipped first, then turned a quarter clockwise; a null
    // image when the memory is not there.
    static QImage upright(const QImage &picture, QImageIOHandler::Transformations orientation);
    // Where the pixels of rect, in a picture of size, lie once it is turned.
    static QRect turnedRect(const QRect &rect, QSize size, int quarterTurns);
};
