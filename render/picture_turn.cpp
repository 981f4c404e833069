#include "render/picture_turn.h"

#include "base/image_memory.h"

#include <QTransform>
#include <algorithm>
#include <thread>
#include <vector>

namespace {

constexpr int Tile = 64;  // pixels a side: a tile's source rows and target rows stay in the cache

// Where the threads read and write: taken once, on the calling thread,
// since bits() may detach the picture and so must not run on several.
struct Pixels {
    const quint32 *from;
    qsizetype sourceStride;  // in pixels
    quint32 *to;
    qsizetype targetStride;
    int width, height;  // the source's
};

// The source columns [x0, x1) into the target rows they become, a tile at a
// time; a band of columns is a band of target rows, so threads never write
// the same memory.
void turnColumns(const Pixels &p, bool clockwise, int x0, int x1)
{
    for (int tileY = 0; tileY < p.height; tileY += Tile) {
        const int endY = std::min(p.height, tileY + Tile);
        for (int tileX = x0; tileX < x1; tileX += Tile) {
            for (int x = tileX; x < std::min(x1, tileX + Tile); ++x) {
                const quint32 *column = p.from + x;
                // Clockwise, (x, y) goes to (height - 1 - y, x); anticlockwise to (y, width - 1 - x).
                if (clockwise) {
                    quint32 *row = p.to + qsizetype(x) * p.targetStride + (p.height - 1);
                    for (int y = tileY; y < endY; ++y)
                        row[-y] = column[qsizetype(y) * p.sourceStride];
                } else {
                    quint32 *row = p.to + qsizetype(p.width - 1 - x) * p.targetStride;
                    for (int y = tileY; y < endY; ++y)
                        row[y] = column[qsizetype(y) * p.sourceStride];
                }
            }
        }
    }
}

QImage quarterTurned(const QImage &source, bool clockwise)
{
    QImage target = ImageMemory::allocate(source.size().transposed(), source.format());
    if (target.isNull())
        return target;
    target.setDevicePixelRatio(source.devicePixelRatio());
    const Pixels pixels{reinterpret_cast<const quint32 *>(source.constBits()),
                        source.bytesPerLine() / 4,
                        reinterpret_cast<quint32 *>(target.bits()),
                        target.bytesPerLine() / 4,
                        source.width(),
                        source.height()};
    const int threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t)
        workers.emplace_back(turnColumns, std::cref(pixels), clockwise, source.width() * t / threads,
                             source.width() * (t + 1) / threads);
    turnColumns(pixels, clockwise, 0, source.width() / threads);
    for (std::thread &worker : workers)
        worker.join();
    return target;
}

int clockwiseTurns(int quarterTurns) { return ((quarterTurns % 4) + 4) % 4; }

}  // namespace

QImage PictureTurn::turned(const QImage &picture, int quarterTurns)
{
    const int turns = clockwiseTurns(quarterTurns);
    if (turns == 0 || picture.isNull())
        return picture;
    if (picture.depth() != 32)
        return picture.transformed(QTransform().rotate(90.0 * turns));
    if (turns == 2)
        return picture.mirrored(true, true);
    return quarterTurned(picture, turns == 1);
}

QImage PictureTurn::upright(const QImage &picture, QImageIOHandler::Transformations orientation)
{
    const bool mirror = orientation.testFlag(QImageIOHandler::TransformationMirror);
    const bool flip = orientation.testFlag(QImageIOHandler::TransformationFlip);
    const QImage unmirrored = mirror || flip ? picture.mirrored(mirror, flip) : picture;
    return orientation.testFlag(QImageIOHandler::TransformationRotate90) ? turned(unmirrored, 1) : unmirrored;
}

// Clockwise, the columns [x0, x1) become the rows [x0, x1) and the rows
// [y0, y1) the columns [height - y1, height - y0).
QRect PictureTurn::turnedRect(const QRect &rect, QSize size, int quarterTurns)
{
    QRect turned = rect;
    for (int turn = clockwiseTurns(quarterTurns); turn > 0; --turn) {
        turned = QRect(size.height() - turned.bottom() - 1, turned.left(), turned.height(), turned.width());
        size.transpose();
    }
    return turned;
}
