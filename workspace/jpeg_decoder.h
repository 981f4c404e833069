#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QImageIOHandler>

// Decodes a JPEG file, already in memory, with libjpeg-turbo straight into the picture the
// workspace paints: RGB32 for colour (CMYK converted as Adobe writes it,
// inverted), Grayscale8 for grey. The orientation is applied while the rows
// arrive, so a turned phone photo costs no second copy of its pixels.
//
// A file whose scan data is cut short or damaged is refused rather than
// shown with a grey or smeared part, and so is a file of more than 1000
// scans. libjpeg's own memory counts within the limit.
class JpegDecoder {
public:
    enum class Outcome { Decoded, Corrupt, TooLarge };

    struct Result {
        QImage image;  // null unless Decoded
        Outcome outcome = Outcome::Corrupt;
    };

    // upright: the turn and mirror that make the stored picture upright, as
    // QImageReader::transformation() reports it from the EXIF orientation.
    // byteLimit: the largest picture accepted, counted at four bytes a pixel
    // whatever the format; checked before any pixel is decoded.
    static Result decode(QByteArrayView bytes, QImageIOHandler::Transformations upright, qint64 byteLimit);
};
