#include "base/image_memory.h"

#include <algorithm>
#include <cstdint>
#include <sys/mman.h>

namespace {

constexpr std::uintptr_t HugePage = std::uintptr_t(2) << 20;
constexpr qsizetype Stopped = -1;  // the prefault's filled bytes when it is to end

struct Mapping {
    void *start;
    size_t length;
};

void unmap(void *info)
{
    const auto *mapping = static_cast<Mapping *>(info);
    munmap(mapping->start, mapping->length);
    delete mapping;
}

// length bytes starting on a huge-page boundary, so every 2 MB of it can
// be one page.
Mapping *mapAligned(size_t length)
{
    const size_t whole = (length + HugePage - 1) & ~(HugePage - 1);
    // Room to move the start up to the next boundary.
    const size_t padded = whole + HugePage;
    void *raw = mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto begin = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (begin + HugePage - 1) & ~(HugePage - 1);
    if (aligned > begin)
        munmap(raw, aligned - begin);
    const std::uintptr_t end = begin + padded;
    const std::uintptr_t used = aligned + whole;
    if (end > used)
        munmap(reinterpret_cast<void *>(used), end - used);
    madvise(reinterpret_cast<void *>(aligned), used - aligned, MADV_HUGEPAGE);  // a hint: may be declined
    return new Mapping{reinterpret_cast<void *>(aligned), size_t(used - aligned)};
}

}  // namespace

QImage ImageMemory::allocate(QSize size, QImage::Format format)
{
    if (size.isEmpty())
        return {};
    // Rows start on 32-bit boundaries, as QImage wants of outside memory.
    const qsizetype bytesPerLine =
        (qsizetype(size.width()) * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32 * 4;
    const qsizetype bytes = bytesPerLine * size.height();
    if (bytes < LargeBytes) {
        QImage image(size, format);
        image.fill(0);
        return image;
    }
    // Fresh anonymous pages read as zero.
    Mapping *mapping = mapAligned(size_t(bytes));
    if (!mapping)
        return {};
    QImage image(static_cast<uchar *>(mapping->start), size.width(), size.height(), bytesPerLine, format, unmap,
                 mapping);
    if (image.isNull())
        unmap(mapping);  // refused by QImage, which then never calls unmap itself
    return image;
}

ImageMemory::Prefault::Prefault(QImage &image, Order order) : m_bytesPerLine(image.bytesPerLine())
{
    if (image.sizeInBytes() < LargeBytes)
        return;
    uchar *start = image.bits();
    const size_t length = size_t(image.sizeInBytes()) & ~size_t(4095);
    if (order == Order::Scattered)
        m_filled = image.sizeInBytes();
    m_thread = std::thread([this, start, length, order] { touch(start, length, order == Order::BottomUp); });
}

ImageMemory::Prefault::~Prefault()
{
    if (!m_thread.joinable())
        return;
    m_filled = Stopped;
    m_filled.notify_one();
    m_thread.join();
}

void ImageMemory::Prefault::filled(int rows)
{
    if (!m_thread.joinable())
        return;
    // Told in steps of an eighth of the distance: each time may wake the thread.
    const qsizetype bytes = qsizetype(rows) * m_bytesPerLine;
    if (bytes - m_filled.load(std::memory_order_relaxed) < Ahead / 8)
        return;
    m_filled = bytes;
    m_filled.notify_one();
}

// A huge page at a time, never further than Ahead beyond what is filled;
// from the end when the rows are filled from the bottom.
void ImageMemory::Prefault::touch(uchar *start, size_t length, bool bottomUp)
{
    for (size_t done = 0; done < length;) {
        const qsizetype filled = m_filled;
        if (filled == Stopped)
            return;
        const size_t reach = std::min(length, size_t(filled + Ahead) & ~size_t(4095));
        if (done >= reach) {
            m_filled.wait(filled);
            continue;
        }
        const size_t step = std::min(reach - done, size_t(HugePage));
        // Without the kernel's support (before Linux 5.14) this does nothing.
        madvise(start + (bottomUp ? length - done - step : done), step, MADV_POPULATE_WRITE);
        done += step;
    }
}
