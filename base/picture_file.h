#pragma once

#include "base/failure.h"

#include <QByteArray>
#include <QString>

// A picture file read whole into memory, once, for every decoder to work on.
// Only a regular file (or a link to one) is opened: a pipe would hang the
// read, a device never ends, and neither is a picture; each is refused for
// what it is before a byte is read.
class PictureFile {
public:
    static constexpr qint64 LimitBytes = qint64(1) << 30;  // 1 GiB

    struct Read {
        QByteArray bytes;
        Failure failure;  // None when bytes holds the file
    };

    static Read read(const QString &path);
    // Standard input to its end, such as a picture piped in; name is what a
    // failure names.
    static Read readStandardInput(const QString &name);
};
