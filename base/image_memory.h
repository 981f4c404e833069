#pragma once

#include <QImage>
#include <QSize>
#include <atomic>
#include <thread>

// Pixel memory for large pictures. Each 4 KB page of fresh memory costs a
// page fault when first written; on a virtual machine the faults of a 48 MP
// picture take about as long as decoding it. A large buffer is therefore
// asked of the kernel in 2 MB pages (transparent huge pages), 512 times
// fewer faults; where the kernel declines, it is ordinary memory.
class ImageMemory {
public:
    // Buffers from this size on (bytes) are mapped on their own.
    static constexpr qsizetype LargeBytes = qsizetype(8) << 20;

    // A new image, every byte zero (transparent black, or index 0), so that
    // no pixel a decoder leaves unwritten shows what the memory held before;
    // null when the memory is not there.
    static QImage allocate(QSize size, QImage::Format format);

    // Touches the image's pages from another thread while this one fills
    // it, so the faults overlap with the filling instead of interrupting it.
    // It stays at most Ahead bytes beyond the rows the filler says it has
    // filled, so that a file whose header promises more rows than its data
    // holds makes resident little more than the rows it did fill. The image
    // must outlive the object, which stops and waits for the thread when it
    // goes.
    class Prefault {
    public:
        // In which order the rows are filled; Scattered: a little of every
        // row at once, so there is nothing to wait for.
        enum class Order { TopDown, BottomUp, Scattered };
        static constexpr qsizetype Ahead = qsizetype(64) << 20;

        explicit Prefault(QImage &image, Order order = Order::TopDown);
        ~Prefault();
        Prefault(const Prefault &) = delete;
        Prefault &operator=(const Prefault &) = delete;

        // rows: how many rows, counted in the fill order, hold their pixels.
        void filled(int rows);

    private:
        void touch(uchar *start, size_t length, bool bottomUp);

        qsizetype m_bytesPerLine = 0;
        std::atomic<qsizetype> m_filled{0};  // bytes
        std::thread m_thread;
    };
};
