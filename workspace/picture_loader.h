#pragma once

#include <QImage>
#include <QString>

// What loading a picture file gave: the picture, or a text for the user.
struct PictureLoadResult {
    QImage image;  // null when the file could not be read
    QString error;  // names the file and the reason; empty on success

    bool ok() const { return !image.isNull(); }
};

// Reads a BMP, JPEG or GIF file (or anything else Qt decodes) the way the
// open command needs it: upright as its EXIF orientation says, the format
// taken from the content rather than the name, and in the pixel format the
// decoder produced (converting a 48 MP photo would cost a fifth of a second).
class PictureLoader {
public:
    // Largest decoded picture accepted, MB: about 250 megapixels at 32 bits.
    static constexpr int AllocationLimitMb = 1024;

    static PictureLoadResult load(const QString &path);
};
