#include "decoders/picture_loader.h"

#include "support/photo_generator.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

QByteArray jpegOf(const QImage &picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(picture.save(&buffer, "JPEG", 90));
    return bytes;
}

// A part decoded alone has the pixels of that part of the whole picture
// wherever its edges fall against the 16-pixel MCUs: the colour samples
// beside an edge are upsampled as in the whole.
TEST(JpegPart, APartHasTheWholePicturesPixelsWhereverItsEdgesFall)
{
    const QImage photo = photoLikePicture({301, 67}, 3);
    for (const QImage &picture : {photo, photo.convertToFormat(QImage::Format_Grayscale8)}) {
        const QByteArray bytes = jpegOf(picture);
        const QImage whole = PictureLoader::decode(bytes, QStringLiteral("whole")).image;
        ASSERT_FALSE(whole.isNull());
        for (const int left : {0, 7, 16, 33})
            for (const int right : {47, 48, 49, 100, 300})
                for (const auto &rows : {QPair(0, 66), QPair(9, 40)}) {
                    const QRect asked(QPoint(left, rows.first), QPoint(right, rows.second));
                    SCOPED_TRACE(testing::Message() << picture.format() << " columns " << left << "-" << right
                                                    << ", rows " << rows.first << "-" << rows.second);
                    const PicturePartResult part =
                        PictureLoader::decodePart(bytes, QStringLiteral("part"), [&](QSize) { return asked; });
                    ASSERT_TRUE(part.ok());
                    EXPECT_EQ(part.picture.origin(), asked.topLeft());
                    EXPECT_EQ(part.picture.picture(), whole.copy(asked));
                }
    }
}

}  // namespace
