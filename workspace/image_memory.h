#pragma once

#include <QImage>
#include <QSize>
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

    // Touches every page of the image once from another thread while this
    // one fills it, so the faults overlap with the filling instead of
    // interrupting it. The image must outlive the object, which waits for
    // the thread when it goes.
    class Prefault {
    public:
        explicit Prefault(QImage &image);
        ~Prefault();
        Prefault(const Prefault &) = delete;
        Prefault &operator=(const Prefault &) = delete;

    private:
        std::thread m_thread;
    };
};
