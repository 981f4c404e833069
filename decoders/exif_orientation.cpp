/*
 * Finds the orientation value in EXIF data and turns it into Qt's transformation flags. A JPEG is
 * searched segment by segment for its EXIF block, while other containers hand theirs over
 * directly; both paths meet in one bounds-checked TIFF walk, whose result goes through one value
 * table. Nothing is kept between calls.
 */
#include "decoders/exif_orientation.h"

#include "decoders/jpeg/jpeg_segments.h"

#include <QtEndian>

namespace {

constexpr quint16 OrientationTag = 0x0112;
constexpr quint16 ShortType = 3;
// The explicit length keeps both zero bytes in the view, so slicing by its size lands exactly on
// the byte-order mark.
const QByteArrayView ExifHeader("Exif\0\0", 6);

// Reads the TIFF structure inside the EXIF block: a byte-order mark, 42, the
// offset of IFD0, then its 12-byte entries. Returns 0 when there is no
// orientation or the structure runs out of the block.
int orientationIn(QByteArrayView tiff)
{
    // Eight bytes cover the mark, the 42 and the IFD offset, so the fixed reads below stay inside
    // the block.
    if (tiff.size() < 8)
        return 0;
    const bool little = tiff.startsWith("II");
    if (!little && !tiff.startsWith("MM"))
        return 0;
    const auto *bytes = reinterpret_cast<const uchar *>(tiff.data());
    const auto u16 = [&](qsizetype at) {
        return little ? qFromLittleEndian<quint16>(bytes + at) : qFromBigEndian<quint16>(bytes + at);
    };
    const auto u32 = [&](qsizetype at) {
        return little ? qFromLittleEndian<quint32>(bytes + at) : qFromBigEndian<quint32>(bytes + at);
    };
    if (u16(2) != 42)
        return 0;
    // Held in 64 bits so that an offset such as 0xFFFFFFFF cannot wrap to 1 when 2 is added and
    // pass the check.
    const qint64 ifd = u32(4);
    if (ifd + 2 > tiff.size())
        return 0;
    const int entries = u16(ifd);
    for (int i = 0; i < entries; ++i) {
        const qint64 entry = ifd + 2 + qint64(i) * 12;
        if (entry + 12 > tiff.size())
            return 0;
        // A SHORT sits in the first two bytes of the entry's value field, so big-endian 00 06 00
        // 00 reads as 6.
        if (u16(entry) == OrientationTag)
            return u16(entry + 2) == ShortType && u32(entry + 4) >= 1 ? u16(entry + 8) : 0;
    }
    return 0;
}

}  // namespace

QImageIOHandler::Transformations ExifOrientation::read(const QByteArray &jpeg)
{
    for (const JpegSegments::Segment &segment : JpegSegments::read(jpeg))
        if (segment.marker == JpegSegments::App1 && segment.payload.startsWith(ExifHeader))
            return fromValue(orientationIn(segment.payload.sliced(ExifHeader.size())));
    return QImageIOHandler::TransformationNone;
}

QImageIOHandler::Transformations ExifOrientation::fromExif(QByteArrayView exif)
{
    return fromValue(orientationIn(exif.startsWith(ExifHeader) ? exif.sliced(ExifHeader.size()) : exif));
}

QImageIOHandler::Transformations ExifOrientation::fromValue(int orientation)
{
    using T = QImageIOHandler::Transformation;
    switch (orientation) {
    case 2: return T::TransformationMirror;
    case 3: return T::TransformationRotate180;
    case 4: return T::TransformationFlip;
    case 5: return T::TransformationFlipAndRotate90;
    case 6: return T::TransformationRotate90;
    case 7: return T::TransformationMirrorAndRotate90;
    case 8: return T::TransformationRotate270;
    default: return T::TransformationNone;
    }
}
