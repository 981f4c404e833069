#include "decoders/jpeg/jpeg_segments.h"

#include <QtEndian>

namespace {

constexpr uchar StartOfScan = 0xDA;

}  // namespace

std::vector<JpegSegments::Segment> JpegSegments::read(const QByteArray &jpeg)
{
    std::vector<Segment> segments;
    const auto *bytes = reinterpret_cast<const uchar *>(jpeg.constData());
    if (jpeg.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return segments;
    // Each segment: FF, the marker, a big-endian length that counts itself,
    // the payload.
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && bytes[at] == 0xFF) {
        const uchar marker = bytes[at + 1];
        if (marker == 0xFF) {  // fill byte before a marker
            ++at;
            continue;
        }
        if (marker == StartOfScan)
            break;
        const qsizetype length = qFromBigEndian<quint16>(bytes + at + 2);
        if (length < 2 || at + 2 + length > jpeg.size())
            break;
        segments.push_back({marker, QByteArrayView(jpeg.constData() + at + 4, length - 2)});
        at += 2 + length;
    }
    return segments;
}
