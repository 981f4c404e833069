#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImageIOHandler>

// The EXIF orientation of a JPEG file held in memory, as the turn and mirror
// that make its stored picture upright. Only the first APP1 block that starts
// with "Exif\0\0" counts, wherever it stands among the other APPn blocks
// (JFIF, XMP, ICC): editing programs often write XMP first. A file without
// one, or with an orientation out of range, is taken as stored.
class ExifOrientation {
public:
    static QImageIOHandler::Transformations read(const QByteArray &jpeg);
    // The same from EXIF data as other containers hold it (PNG's eXIf chunk,
    // WebP's EXIF chunk): the TIFF structure, which some writers put after
    // the "Exif\0\0" that begins a JPEG's block.
    static QImageIOHandler::Transformations fromExif(QByteArrayView exif);
    // An orientation value as EXIF and TIFF's tag 274 give it, 1 to 8; any
    // other is taken as stored.
    static QImageIOHandler::Transformations fromValue(int orientation);
};
