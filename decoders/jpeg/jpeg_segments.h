#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

// The marker segments of a JPEG file held in memory: those before its first
// scan, where EXIF, ICC and the other APPn blocks stand, and the headers of
// all its scans. Reading stops at anything that is not a marker and at a
// segment that runs past the end of the file.
class JpegSegments {
public:
    static constexpr uchar App1 = 0xE1;
    static constexpr uchar App2 = 0xE2;

    struct Segment {
        uchar marker;
        QByteArrayView payload;  // after the length, into the file's bytes
    };

    static std::vector<Segment> read(const QByteArray &jpeg);
    // The payloads of the file's start-of-scan segments (the number of
    // components, then a selector and a table byte for each), found by
    // walking over each scan's entropy-coded data to the marker that ends
    // it, as the decoder does, without decoding any of it; at most atMost.
    static std::vector<QByteArrayView> scanHeaders(QByteArrayView jpeg, int atMost);
};
