#pragma once

#include "decoders/decoded_picture.h"

#include <QByteArrayView>
#include <QImage>
#include <QImageIOHandler>
#include <QRect>
#include <atomic>
#include <functional>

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
    // Unsupported: a valid file of a kind this build of libjpeg does not
    // decode (12 or 16 bits a sample, lossless, hierarchical).
    using Outcome = DecodedPicture::Outcome;

    struct Result {
        QImage image;  // null unless Decoded
        Outcome outcome = Outcome::Corrupt;
        QPoint origin;  // where the image lies in the upright picture
        QSize size;  // the upright picture's
    };
    // The part of the upright picture to decode, given its size.
    using PartFor = std::function<QRect(QSize uprightSize)>;
    // What becomes of the scan data after the part: read to its end, or left
    // unread (for a look at the part alone, which says nothing of the rest;
    // Decoded with no pixels where the part is the whole picture or the file
    // has several scans, since the look would then cost the whole decode).
    enum class Rest { Read, Left };

    // upright: the turn and mirror that make the stored picture upright, as
    // QImageReader::transformation() reports it from the EXIF orientation.
    // byteLimit: the largest picture accepted, counted at four bytes a pixel
    // whatever the format; checked before any pixel is decoded. cancelled,
    // once set, ends the decode within a row or a scan's band, with no picture.
    static Result decode(QByteArrayView bytes, QImageIOHandler::Transformations upright, qint64 byteLimit,
                         const std::atomic_bool *cancelled = nullptr);
    // Decodes only the part partFor names (cut to the picture; a pixel of
    // the corner when that leaves nothing), the same pixels as that part of
    // decode()'s picture. With the rest read, exactly the files decode()
    // refuses are refused, except that the limit counts the part.
    static Result decodePart(QByteArrayView bytes, QImageIOHandler::Transformations upright, qint64 byteLimit,
                             const PartFor &partFor, Rest rest = Rest::Read);
};
