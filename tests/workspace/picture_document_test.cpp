#include "support/pictures.h"
#include "workspace/picture_document.h"

#include <gtest/gtest.h>

namespace {

// A second picture replaces the first everywhere: the pixels, the levels the
// screen draws from, and the place and zoom.
TEST(PictureDocument, OpenReplacesThePictureItsLevelsAndItsPlace)
{
    PictureDocument document;
    const QImage first = flatPicture({64, 32}, qRgb(255, 0, 0));
    document.open(first);
    document.keepLevels(PictureLevels::build(first));
    ASSERT_EQ(document.levels().level(2).size(), QSize(16, 8));
    document.model().zoomIn();
    document.model().keyPress(Qt::Key_Left);

    const QImage second = flatPicture({20, 10}, qRgb(0, 0, 255));
    document.open(second);
    EXPECT_EQ(document.picture().pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_TRUE(document.levels().level(2).isNull());
    document.keepLevels(PictureLevels::build(first));  // late: not this picture's
    EXPECT_TRUE(document.levels().level(2).isNull());
    document.keepLevels(PictureLevels::build(second));
    EXPECT_EQ(document.levels().level(2).size(), QSize(5, 3));
    EXPECT_EQ(document.levels().level(2).pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(document.model().picScale(), 1.0f);
    EXPECT_EQ(document.model().pictureRect(), QRectF(3472.5, 3135, 300, 150));
}

}  // namespace
