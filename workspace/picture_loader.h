#pragma once

#include "gif/failure.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// What loading a picture gave: the picture, or why there is none.
struct PictureLoadResult {
    QImage image;  // null when the picture could not be read
    Failure failure;  // None on success

    bool ok() const { return !image.isNull(); }
};

// Reads a picture the way the open command needs it: the file read once
// into memory, its kind told from the content against the formats the tool
// reads (never from the name), upright as its EXIF orientation says, and in
// the pixel format the decoder produced (converting a 48 MP photo would cost
// a fifth of a second).
class PictureLoader {
public:
    // Largest decoded picture accepted, MB: about 250 megapixels at 32 bits.
    static constexpr int AllocationLimitMb = 1024;

    static PictureLoadResult load(const QString &path);
    // A picture already in memory, such as one read from standard input;
    // name is what a failure names.
    static PictureLoadResult decode(const QByteArray &bytes, const QString &name);
};
