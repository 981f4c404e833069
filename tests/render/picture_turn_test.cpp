#include "render/picture_turn.h"

#include <QTransform>
#include <gtest/gtest.h>

namespace {

// Every pixel different, an odd size so a swapped row and column shows, and
// wider than a tile so the tiles and the threads' bands meet.
QImage numbered(QSize size, QImage::Format format)
{
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgba(x & 0xff, y & 0xff, (x >> 8) * 16 + (y >> 8), 255));
    return image.convertToFormat(format);
}

TEST(PictureTurn, TurnsThePixelsAsQtsTransformDoes)
{
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied,
                                        QImage::Format_ARGB32, QImage::Format_Grayscale8}) {
        const QImage picture = numbered({301, 130}, format);
        for (const int turns : {1, 2, 3, -1, 5}) {
            SCOPED_TRACE(testing::Message() << "format " << format << " turns " << turns);
            const QImage turned = PictureTurn::turned(picture, turns);
            EXPECT_EQ(turned.format(), picture.format());
            EXPECT_EQ(turned, picture.transformed(QTransform().rotate(90.0 * ((turns + 4) % 4))));
        }
        EXPECT_EQ(PictureTurn::turned(picture, 4), picture);
    }
}

// A part turned on its own is that part of the turned picture.
TEST(PictureTurn, TurnedRectIsWhereThePartsPixelsGo)
{
    const QImage picture = numbered({301, 130}, QImage::Format_RGB32);
    for (const QRect part : {QRect(0, 0, 301, 130), QRect(7, 3, 90, 41), QRect(300, 129, 1, 1)})
        for (const int turns : {1, 2, 3, -1}) {
            SCOPED_TRACE(testing::Message() << "turns " << turns << " part " << part.x() << "," << part.y());
            const QRect turned = PictureTurn::turnedRect(part, picture.size(), turns);
            EXPECT_EQ(PictureTurn::turned(picture, turns).copy(turned), PictureTurn::turned(picture.copy(part), turns));
        }
}

// Each of the eight orientations, as Qt documents them: the mirror or flip,
// then the quarter turn.
TEST(PictureTurn, UprightAppliesAnOrientationAsQtsReadersDo)
{
    using T = QImageIOHandler::Transformation;
    const QImage picture = numbered({301, 130}, QImage::Format_RGB32);
    for (const T orientation :
         {T::TransformationNone, T::TransformationMirror, T::TransformationFlip, T::TransformationRotate180,
          T::TransformationRotate90, T::TransformationMirrorAndRotate90, T::TransformationFlipAndRotate90,
          T::TransformationRotate270}) {
        SCOPED_TRACE(testing::Message() << "orientation " << orientation);
        const QImageIOHandler::Transformations o(orientation);
        const QImage mirrored =
            picture.mirrored(o.testFlag(T::TransformationMirror), o.testFlag(T::TransformationFlip));
        const QImage expected =
            o.testFlag(T::TransformationRotate90) ? mirrored.transformed(QTransform().rotate(90)) : mirrored;
        EXPECT_EQ(PictureTurn::upright(picture, o), expected);
    }
}

}  // namespace
