#include "decoders/jpeg/jpeg_segments.h"

#include <QtEndian>
#include <cstring>

namespace {

constexpr uchar StartOfScan = 0xDA;
constexpr uchar StartOfImage = 0xD8;
constexpr uchar EndOfImage = 0xD9;

// Walks a file's markers from just after SOI. Each segment: FF, the marker, a
// big-endian length that counts itself, the payload.
class MarkerWalk {
public:
    explicit MarkerWalk(QByteArrayView jpeg)
        : m_bytes(reinterpret_cast<const uchar *>(jpeg.constData())), m_size(jpeg.size())
    {
    }

    bool startsWithSoi() const { return m_size >= 4 && m_bytes[0] == 0xFF && m_bytes[1] == StartOfImage; }

    // The next segment; false at the end of the image or the file, and at a
    // segment that runs past the end.
    bool next(JpegSegments::Segment &segment)
    {
        toNextMarker();
        if (m_at + 4 > m_size)
            return false;
        const uchar marker = m_bytes[m_at + 1];
        const qsizetype length = qFromBigEndian<quint16>(m_bytes + m_at + 2);
        if (marker == EndOfImage || marker == StartOfImage || length < 2 || m_at + 2 + length > m_size)
            return false;
        segment = {marker, QByteArrayView(m_bytes + m_at + 4, length - 2)};
        m_at += 2 + length;
        return true;
    }

    // To the next FF that begins a marker segment, over whatever is not one,
    // as libjpeg reads: entropy-coded data with its stuffed FF00 bytes and
    // restart markers, fill bytes, stray bytes between segments, and the
    // stand-alone or reserved markers (TEM, 02-BF) it passes over or
    // refuses.
    void toNextMarker()
    {
        while (m_at + 1 < m_size) {
            // memchr looks for the FF many bytes at a time.
            const auto *ff = static_cast<const uchar *>(std::memchr(m_bytes + m_at, 0xFF, size_t(m_size - m_at - 1)));
            if (!ff)
                break;
            m_at = ff - m_bytes;
            const uchar after = m_bytes[m_at + 1];
            if (after >= 0xC0 && after != 0xFF && !(after >= 0xD0 && after <= 0xD7))
                return;
            ++m_at;
        }
        m_at = m_size;
    }

private:
    const uchar *m_bytes;
    qsizetype m_size;
    qsizetype m_at = 2;
};

}  // namespace

std::vector<JpegSegments::Segment> JpegSegments::read(const QByteArray &jpeg)
{
    std::vector<Segment> segments;
    MarkerWalk walk(jpeg);
    if (!walk.startsWithSoi())
        return segments;
    Segment segment;
    while (walk.next(segment) && segment.marker != StartOfScan)
        segments.push_back(segment);
    return segments;
}

std::vector<QByteArrayView> JpegSegments::scanHeaders(QByteArrayView jpeg, int atMost)
{
    std::vector<QByteArrayView> headers;
    MarkerWalk walk(jpeg);
    if (!walk.startsWithSoi())
        return headers;
    Segment segment;
    while (int(headers.size()) < atMost && walk.next(segment))
        if (segment.marker == StartOfScan)
            headers.push_back(segment.payload);
    return headers;
}
