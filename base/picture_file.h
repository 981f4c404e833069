#pragma once

#include "base/failure.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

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
    // The first bytes, which say what kind of picture a stream holds.
    static constexpr qsizetype HeadBytes = 4096;
    // Whether a stream's head announces a picture the tool reads.
    using Recognises = std::function<bool(QByteArrayView head)>;

    // Standard input to its end, such as a picture piped in; name is what a
    // failure names. A stream whose first HeadBytes recognises refuses is not
    // a picture and is read no further: junk piped in is refused at once,
    // not after a gigabyte.
    static Read readStandardInput(const QString &name, const Recognises &recognises);
};
