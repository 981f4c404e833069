#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

// The kinds of picture the tool reads, told by their content alone. Anything
// else (SVG above all, whose pictures can name other files) is refused before
// a decoder sees a byte.
enum class PictureFormat { Unsupported, Bmp, Jpeg, Gif, Png, WebP, Tiff, Heif, Avif };

class PictureFormats {
public:
    // The format the first bytes of a file announce.
    static PictureFormat sniff(QByteArrayView head);

    // The name of Qt's reader for the format; empty where Qt is not used.
    static QByteArray qtReader(PictureFormat format);

    // Every file name extension of the formats read, lower case, without the
    // dot, in the order of the formats.
    static QStringList extensions();
    // Their media types, as a desktop entry lists them.
    static QStringList mimeTypes();
};
