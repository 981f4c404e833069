#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

// The marker segments of a JPEG file held in memory that come before its
// first scan: where EXIF, ICC and the other APPn blocks stand. Reading stops
// at the first scan, at anything that is not a marker and at a segment that
// runs past the end of the file.
class JpegSegments {
public:
    static constexpr uchar App1 = 0xE1;
    static constexpr uchar App2 = 0xE2;

    struct Segment {
        uchar marker;
        QByteArrayView payload;  // after the length, into the file's bytes
    };

    static std::vector<Segment> read(const QByteArray &jpeg);
};
