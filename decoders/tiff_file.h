#pragma once

#include <QByteArray>
#include <memory>
#include <tiffio.h>

// A libtiff handle on the first directory of a TIFF file held in memory:
// libtiff maps the bytes themselves rather than copying them, and says
// nothing on standard error; its complaints are kept here instead. Pixels
// that a JPEG codec keeps in YCbCr are read as RGB.
class TiffFile {
public:
    // maxAllocation: the most libtiff may ask for at once (bytes); a larger
    // request fails, and overLimit() says so. handle() is null where libtiff
    // cannot read the file's header and first directory.
    TiffFile(const QByteArray &bytes, qint64 maxAllocation);
    ~TiffFile();
    TiffFile(const TiffFile &) = delete;
    TiffFile &operator=(const TiffFile &) = delete;

    TIFF *handle() const { return m_tiff; }
    // Whether libtiff reported an error since the handle was opened (what it
    // said while opening does not count).
    bool failed() const;
    // Whether one of those errors was an allocation over maxAllocation.
    bool overLimit() const;

    // What libtiff's callbacks are handed: the bytes, the place read from,
    // the complaints.
    struct State;

private:
    std::unique_ptr<State> m_state;  // stays put while the handle lives
    TIFF *m_tiff = nullptr;
};
