#include "base/image_memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <vector>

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

// Which 4 KB pages of the image are in memory.
std::vector<bool> residentPages(const QImage &image)
{
    const size_t pages = size_t(image.sizeInBytes()) / 4096;
    std::vector<unsigned char> resident(pages);
    EXPECT_EQ(::mincore(const_cast<uchar *>(image.constBits()), pages * 4096, resident.data()), 0);
    std::vector<bool> in(pages);
    for (size_t i = 0; i < pages; ++i)
        in[i] = resident[i] & 1;
    return in;
}

// A decoder whose data ends early must not have taken the memory of rows it
// never filled: the prefault keeps near the rows filled, from either end.
TEST(ImageMemory, PrefaultStaysNearTheRowsFilled)
{
    using Order = ImageMemory::Prefault::Order;
    const QSize size(8192, 4096);  // 128 MB
    const int filledRows = 512;  // 16 MB
    for (const Order order : {Order::TopDown, Order::BottomUp}) {
        SCOPED_TRACE(order == Order::TopDown ? "top down" : "bottom up");
        QImage image = ImageMemory::allocate(size, QImage::Format_RGB32);
        ASSERT_FALSE(image.isNull());
        {
            ImageMemory::Prefault prefault(image, order);
            for (int row = 0; row < filledRows; ++row) {
                const int y = order == Order::TopDown ? row : size.height() - 1 - row;
                std::fill_n(reinterpret_cast<QRgb *>(image.scanLine(y)), size.width(), 0xFFFFFFFFu);
            }
            prefault.filled(filledRows);
        }
        const std::vector<bool> resident = residentPages(image);
        // What was filled, what the prefault may touch beyond it, and a huge page for its last step.
        const size_t allowed = size_t(filledRows * image.bytesPerLine() + ImageMemory::Prefault::Ahead) / 4096 + 512;
        size_t far = 0;
        for (size_t page = 0; page < resident.size(); ++page) {
            const size_t fromStart = order == Order::TopDown ? page : resident.size() - 1 - page;
            far += resident[page] && fromStart >= allowed;
        }
        EXPECT_EQ(far, 0u) << "pages resident beyond the filled rows";
    }
}

}  // namespace
