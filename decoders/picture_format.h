#pragma once

#include "decoders/picture_decoder.h"

#include <QByteArrayView>
#include <QStringList>

// The kinds of picture the tool reads, told by their content alone. Anything
// else (SVG above all, whose pictures can name other files) is refused before
// a decoder sees a byte.
class PictureFormats {
public:
    // The decoder of the format the first bytes of a file announce: the
    // first in the table that recognises them; null for any other file.
    static const PictureDecoder *sniff(QByteArrayView head);

    // Every file name extension of the formats read, lower case, without the
    // dot, in the order of the formats.
    static QStringList extensions();
    // Their media types, as a desktop entry lists them.
    static QStringList mimeTypes();
};
