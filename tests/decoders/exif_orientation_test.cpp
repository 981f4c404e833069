#include "decoders/exif_orientation.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {

using T = QImageIOHandler::Transformation;

QByteArray segment(uchar marker, const QByteArray &payload)
{
    QByteArray bytes("\xFF");
    bytes += char(marker);
    bytes += char((payload.size() + 2) >> 8);
    bytes += char((payload.size() + 2) & 0xFF);
    return bytes + payload;
}

// An APP1 EXIF block whose IFD0 holds a short tag (the orientation unless
// told otherwise), little- or big-endian.
QByteArray exif(int orientation, bool little = true, quint16 tag = 0x0112)
{
    QByteArray tiff(little ? "II" : "MM");
    tiff.resize(8 + 2 + 12 + 4);
    auto *p = reinterpret_cast<uchar *>(tiff.data());
    const auto put16 = [&](int at, quint16 v) { little ? qToLittleEndian(v, p + at) : qToBigEndian(v, p + at); };
    const auto put32 = [&](int at, quint32 v) { little ? qToLittleEndian(v, p + at) : qToBigEndian(v, p + at); };
    put16(2, 42);
    put32(4, 8);
    put16(8, 1);  // one entry
    put16(10, tag);
    put16(12, 3);  // SHORT
    put32(14, 1);
    put32(18, 0);
    put16(18, quint16(orientation));
    put32(22, 0);  // no next IFD
    return segment(0xE1, QByteArray("Exif\0\0", 6) + tiff);
}

const QByteArray Jfif = segment(0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
// XMP that mentions EXIF without being an EXIF block.
const QByteArray Xmp =
    segment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + "<x:xmpmeta exif:Orientation=\"8\"/>");
const QByteArray Scan = segment(0xDA, QByteArray(10, '\0'));

QByteArray jpeg(const QByteArray &segments) { return QByteArray("\xFF\xD8", 2) + segments + Scan; }

TEST(ExifOrientation, FirstExifBlockDecidesWhereverItStands)
{
    struct Case {
        const char *name;
        QByteArray file;
        QImageIOHandler::Transformations want;
    };
    const Case cases[] = {
        {"exif only", jpeg(exif(6)), T::TransformationRotate90},
        {"jfif then exif", jpeg(Jfif + exif(8)), T::TransformationRotate270},
        {"xmp then exif", jpeg(Jfif + Xmp + exif(3)), T::TransformationRotate180},
        {"exif then xmp", jpeg(exif(5) + Xmp), T::TransformationFlipAndRotate90},
        {"big-endian", jpeg(exif(7, false)), T::TransformationMirrorAndRotate90},
        {"fill bytes between blocks", jpeg(Jfif + "\xFF\xFF" + exif(2)), T::TransformationMirror},
        {"the second exif block is not read", jpeg(exif(4) + exif(6)), T::TransformationFlip},
        {"first exif block without orientation", jpeg(exif(6, true, 0x0110) + exif(6)), T::TransformationNone},
        {"orientation out of range", jpeg(exif(9)), T::TransformationNone},
        {"xmp only", jpeg(Jfif + Xmp), T::TransformationNone},
        {"exif after the scan", jpeg(QByteArray()) + exif(6), T::TransformationNone},
        {"exif block cut short", jpeg(QByteArray()).left(2) + exif(6).left(20), T::TransformationNone},
        {"not a jpeg", exif(6), T::TransformationNone},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExifOrientation::read(c.file), c.want);
    }
}

TEST(ExifOrientation, EntriesRunningOutOfTheBlockAreIgnored)
{
    QByteArray block = exif(6);
    // Claim 200 entries in IFD0: only the first fits in the block, and it is
    // the orientation, so it is still found; one past it is not read.
    block[4 + 6 + 8] = char(200);
    EXPECT_EQ(ExifOrientation::read(jpeg(block)), T::TransformationRotate90);
    QByteArray noTag = exif(6, true, 0x0100);
    noTag[4 + 6 + 8] = char(200);
    EXPECT_EQ(ExifOrientation::read(jpeg(noTag)), T::TransformationNone);
}

// Other containers hold the TIFF structure alone, or after the header a
// JPEG block begins with.
TEST(ExifOrientation, ReadsTheTiffStructureOfOtherContainers)
{
    const QByteArray block = exif(8).sliced(4);  // "Exif\0\0" and the TIFF structure
    EXPECT_EQ(ExifOrientation::fromExif(block), T::TransformationRotate270);
    EXPECT_EQ(ExifOrientation::fromExif(block.sliced(6)), T::TransformationRotate270);
    EXPECT_EQ(ExifOrientation::fromExif(block.left(12)), T::TransformationNone);
}

}  // namespace
