/*
 * Reduces a picture by averaging square blocks of its pixels, and caches one reduced level. A
 * request for a level runs through the cache check to the maker, which picks the grey or the
 * four-channel averaging by pixel format and converts other formats first. Both averagers take a
 * region in level pixels and sum the source row by row before dividing. Blocks at the right and
 * bottom edges are cut short, and their means are divided by the pixels really covered.
 */
#include "workspace/picture_levels.h"

#include "workspace/image_memory.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The picture pixels a block of level pixels covers: [first, end) each way.
struct Span {
    int first;
    int end;
};

// With a block of 4 and a limit of 10, level pixel 2 covers [8, 10): two pixels instead of four.
Span blockSpan(int levelPixel, int block, int limit)
{
    return {levelPixel * block, std::min((levelPixel + 1) * block, limit)};
}

// Halves go up: a sum of 10 over 4 pixels gives 3. The count must not be zero.
quint32 roundedMean(quint32 sum, quint32 count) { return (sum + count / 2) / count; }

// Four 8-bit channels, summed two at a time: blue and red in one word, green
// and alpha in the other, 16 bits each, enough for 256 pixels of 255.
void averageArgb(const QImage &source, QPoint sourceOrigin, int block, const QRect &region, QImage &out)
{
    // Two words for each level pixel of one output row, cleared before the next.
    std::vector<quint32> sums(size_t(region.width()) * 2);
    const QSize limit = source.size();
    for (int y = 0; y < region.height(); ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        // Spans are in whole-picture coordinates, while source may be a part cut out at
        // sourceOrigin. The limit is therefore shifted by the origin, and the origin is subtracted
        // again when a row or pixel is read.
        const Span rows = blockSpan(region.y() + y, block, limit.height() + sourceOrigin.y());
        for (int sy = rows.first; sy < rows.end; ++sy) {
            const auto *line = reinterpret_cast<const quint32 *>(source.constScanLine(sy - sourceOrigin.y()));
            for (int x = 0; x < region.width(); ++x) {
                const Span columns = blockSpan(region.x() + x, block, limit.width() + sourceOrigin.x());
                quint32 blueRed = 0, greenAlpha = 0;
                for (int sx = columns.first; sx < columns.end; ++sx) {
                    const quint32 p = line[sx - sourceOrigin.x()];
                    // The mask leaves blue in the low half and red in the high half; the shifted
                    // line below does the same for green and alpha. Neither half can carry into
                    // the other while a block holds at most 256 pixels.
                    blueRed += p & 0x00ff00ffu;
                    greenAlpha += (p >> 8) & 0x00ff00ffu;
                }
                sums[2 * x] += blueRed;
                sums[2 * x + 1] += greenAlpha;
            }
        }
        auto *outLine = reinterpret_cast<quint32 *>(out.scanLine(y));
        for (int x = 0; x < region.width(); ++x) {
            const Span columns = blockSpan(region.x() + x, block, limit.width() + sourceOrigin.x());
            const quint32 count = quint32((rows.end - rows.first) * (columns.end - columns.first));
            const quint32 br = sums[2 * x], ga = sums[2 * x + 1];
            outLine[x] = roundedMean(br & 0xffff, count) | roundedMean(br >> 16, count) << 16 |
                         roundedMean(ga & 0xffff, count) << 8 | roundedMean(ga >> 16, count) << 24;
        }
    }
}

// One sum per level pixel is enough here. There is no origin to pass because source is the whole
// picture, so spans index it directly.
void averageGrey(const QImage &source, int block, const QRect &region, QImage &out)
{
    std::vector<quint32> sums(size_t(region.width()));
    for (int y = 0; y < region.height(); ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        const Span rows = blockSpan(region.y() + y, block, source.height());
        for (int sy = rows.first; sy < rows.end; ++sy) {
            const uchar *line = source.constScanLine(sy);
            for (int x = 0; x < region.width(); ++x) {
                const Span columns = blockSpan(region.x() + x, block, source.width());
                for (int sx = columns.first; sx < columns.end; ++sx)
                    sums[x] += line[sx];
            }
        }
        uchar *outLine = out.scanLine(y);
        for (int x = 0; x < region.width(); ++x) {
            const Span columns = blockSpan(region.x() + x, block, source.width());
            outLine[x] = uchar(roundedMean(sums[x], quint32((rows.end - rows.first) * (columns.end - columns.first))));
        }
    }
}

}  // namespace

// A 4000 x 3000 picture drawn at 1000 x 750 gets level 2, whose extent is exactly that; level 3
// would be 500 wide and need enlarging. A width of 1001 drawn at 501 still gets level 1, since
// 500.5 is not below 501 - 0.5.
int PictureLevels::levelFor(QSize pictureSize, QSize drawnSize)
{
    int level = 0;
    while (level < MaxLevel) {
        const QSizeF next = extent(pictureSize, level + 1);
        // The drawn size is the exact one rounded to whole pixels.
        if (next.width() < drawnSize.width() - 0.5 || next.height() < drawnSize.height() - 0.5)
            break;
        ++level;
    }
    return level;
}

QSizeF PictureLevels::extent(QSize pictureSize, int level) { return QSizeF(pictureSize) / double(1 << level); }

QImage PictureLevels::make(const QImage &picture, int level, const QRect &region)
{
    if (level == 0)
        return picture.copy(region);
    const int block = 1 << level;
    // A region reaching the last, partly filled blocks scales to a rectangle beyond the picture,
    // so it is trimmed. Otherwise the copy below would pad it with pixels that are not in the
    // picture.
    const QRect covered = QRect(region.topLeft() * block, region.size() * block) & picture.rect();
    if (picture.format() == QImage::Format_Grayscale8) {
        QImage out = ImageMemory::allocate(region.size(), QImage::Format_Grayscale8);
        // A failed allocation is passed on as a null image, before any row is written.
        if (out.isNull())
            return out;
        averageGrey(picture, block, region, out);
        return out;
    }
    if (picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32_Premultiplied) {
        QImage out = ImageMemory::allocate(region.size(), picture.format());
        if (out.isNull())
            return out;
        averageArgb(picture, QPoint(0, 0), block, region, out);
        return out;
    }
    // Alpha must be averaged premultiplied; palettes and 16-bit formats
    // have nothing to average. Only the covered part is converted.
    const QImage source = picture.copy(covered).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out = ImageMemory::allocate(region.size(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return out;
    // The converted copy starts at covered's corner, which is passed as the origin so the blocks
    // stay aligned to the whole picture.
    averageArgb(source, covered.topLeft(), block, region, out);
    return out;
}

// Setting the same picture again keeps the level already made. A different one must clear the
// cached level, which would otherwise be returned for the new picture under the same number.
void PictureLevels::setPicture(const QImage &picture)
{
    if (picture.cacheKey() == m_picture.cacheKey())
        return;
    m_picture = picture;
    m_levelNumber = 0;
    m_level = QImage();
}

// The reference is to a member, so asking for another level changes or empties what an earlier
// reference shows.
const QImage &PictureLevels::level(int n) const
{
    if (n != m_levelNumber) {
        m_level = QImage();  // one level at a time: the one before goes first
        m_levelNumber = n;
    }
    if (n == 0)
        return m_picture;
    // A level that could not be allocated stays null, and the next request for it tries again.
    if (m_level.isNull() && !m_picture.isNull()) {
        const QSizeF size = extent(m_picture.size(), n);
        // Rounded up so the partly filled last column and row get a pixel: a width of 1001 at
        // level 1 gives 501.
        m_level = make(m_picture, n, QRect(0, 0, int(std::ceil(size.width())), int(std::ceil(size.height()))));
    }
    return m_level;
}
