#include "workspace/image_memory.h"

#include <gtest/gtest.h>

namespace {

// Large buffers are mapped on their own: every row must still be whole and
// 32-bit aligned, and the memory must stay with every copy of the image.
TEST(ImageMemory, LargeImagesAreWholeWritableAndOutliveTheirFirstOwner)
{
    const struct {
        QSize size;
        QImage::Format format;
    } cases[] = {{{3001, 3001}, QImage::Format_Grayscale8},
                 {{1500, 1500}, QImage::Format_RGB32},
                 {{10, 10}, QImage::Format_RGB32}};
    for (const auto &c : cases) {
        QImage copy;
        {
            QImage image = ImageMemory::allocate(c.size, c.format);
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.size(), c.size);
            EXPECT_EQ(image.format(), c.format);
            EXPECT_EQ(image.bytesPerLine() % 4, 0);
            const ImageMemory::Prefault prefault(image);
            image.fill(Qt::white);
            image.setPixel(c.size.width() - 1, c.size.height() - 1, 0);
            copy = image;
        }
        EXPECT_EQ(qGray(copy.pixel(0, 0)), 255);
        EXPECT_EQ(qGray(copy.pixel(c.size.width() - 1, c.size.height() - 1)), 0);
    }
}

}  // namespace
