#include "render/picture_levels.h"

#include "base/image_memory.h"
#include "render/picture_turn.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace {

// The exact channel sums of a block, four 16-bit lanes in one word: blue,
// red, green and alpha of a 32-bit pixel (grey alone in the first lane).
// 256 pixels of 255 fit, so levels down to 4 carry their sums this way.
using Packed = quint64;
constexpr int PackedLevels = 4;
constexpr Packed LaneMask = 0x00ff00ff00ff00ffull;
constexpr Packed LaneOnes = 0x0001000100010001ull;

// The sums of deeper levels, a word a channel.
struct Wide {
    quint64 lane[4];
};

Packed expand(quint32 p) { return (p & 0x00ff00ffu) | (Packed(p & 0xff00ff00u) << 24); }
Packed expand(uchar grey) { return grey; }

quint64 lane(Packed v, int i) { return (v >> (16 * i)) & 0xffff; }

Wide widen(Packed v) { return {{lane(v, 0), lane(v, 1), lane(v, 2), lane(v, 3)}}; }

void add(Packed &sum, Packed more) { sum += more; }
void add(Wide &sum, const Wide &more)
{
    for (int i = 0; i < 4; ++i)
        sum.lane[i] += more.lane[i];
}

quint64 roundedMean(quint64 sum, quint64 count) { return (sum + count / 2) / count; }

// Means of any count, lane by lane.
Packed mean(Packed sum, quint64 count)
{
    Packed out = 0;
    for (int i = 0; i < 4; ++i)
        out |= roundedMean(lane(sum, i), count) << (16 * i);
    return out;
}

Packed mean(const Wide &sum, quint64 count)
{
    Packed out = 0;
    for (int i = 0; i < 4; ++i)
        out |= roundedMean(sum.lane[i], count) << (16 * i);
    return out;
}

// The mean of a whole 2^level x 2^level block, all lanes at once: the half
// added stays inside each lane, and the shift's spill from the lane above
// lands beyond the 8 bits kept.
Packed fullMean(Packed sum, int level)
{
    const int shift = 2 * level;
    return ((sum + (LaneOnes << (shift - 1))) >> shift) & LaneMask;
}

void store(Packed means, quint32 *out)
{
    *out = (quint32(means) & 0x00ff00ffu) | (quint32(means >> 32) & 0x00ff00ffu) << 8;
}
void store(Packed means, uchar *out) { *out = uchar(means); }

// Builds levels 1 to deepest of the part covered of a picture, every level
// from exact sums of the one above, a row of each level at a time. covered
// starts on a block boundary of the deepest level and ends on one or at
// the picture's edge, so its levels are those parts of the whole levels.
class LevelPass {
public:
    // source: the picture's pixels from origin on, covered among them.
    // outputs[n - 1] receives level n, or nothing when null; each is as
    // large as that level of covered.
    LevelPass(const QImage &source, QPoint origin, const QRect &covered, int deepest, std::vector<QImage *> outputs)
        : m_source(source),
          m_covered(covered.translated(-origin)),
          m_outputs(std::move(outputs)),
          m_levels(size_t(deepest))
    {
        for (int n = 1; n <= deepest; ++n) {
            Level &level = m_levels[size_t(n - 1)];
            level.size = PictureLevels::size(covered.size(), n);
            if (n <= PackedLevels)
                level.packed.resize(size_t(level.size.width()));
            else
                level.wide.resize(size_t(level.size.width()));
        }
    }

    bool run(const std::atomic_bool *cancel)
    {
        const QImage::Format format = m_source.format();
        for (int y = 0; y < m_covered.height(); y += 2) {
            if (cancel && cancel->load(std::memory_order_relaxed))
                return false;
            const int rows = std::min(2, m_covered.height() - y);
            if (format == QImage::Format_Grayscale8) {
                firstLevel<uchar>(m_source, m_covered.left(), m_covered.top() + y, rows);
            } else if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied) {
                firstLevel<quint32>(m_source, m_covered.left(), m_covered.top() + y, rows);
            } else {
                // Alpha must be averaged premultiplied; palettes and 16-bit
                // formats have nothing to average. Two rows at a time.
                const QImage band = m_source.copy(m_covered.left(), m_covered.top() + y, m_covered.width(), rows)
                                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
                firstLevel<quint32>(band, 0, 0, rows);
            }
            finishRow(1);
        }
        return true;
    }

private:
    struct Level {
        QSize size;
        int row = 0;  // the row being gathered
        bool half = false;  // its first of two rows of the level above is in
        std::vector<Packed> packed;
        std::vector<Wide> wide;
    };

    // Level 1's row of sums from one or two rows of the picture.
    template <class Pixel>
    void firstLevel(const QImage &image, int left, int top, int rows)
    {
        Packed *sums = m_levels[0].packed.data();
        const int width = m_covered.width();
        const int pairs = width / 2;
        const auto *a = reinterpret_cast<const Pixel *>(image.constScanLine(top)) + left;
        if (rows == 2) {
            const auto *b = reinterpret_cast<const Pixel *>(image.constScanLine(top + 1)) + left;
            for (int x = 0; x < pairs; ++x)
                sums[x] = expand(a[2 * x]) + expand(a[2 * x + 1]) + expand(b[2 * x]) + expand(b[2 * x + 1]);
            if (width % 2)
                sums[pairs] = expand(a[width - 1]) + expand(b[width - 1]);
        } else {
            for (int x = 0; x < pairs; ++x)
                sums[x] = expand(a[2 * x]) + expand(a[2 * x + 1]);
            if (width % 2)
                sums[pairs] = expand(a[width - 1]);
        }
    }

    // Level n's current row has all its sums: write its means, hand its
    // sums on to the level below, and start its next row.
    void finishRow(int n)
    {
        Level &level = m_levels[size_t(n - 1)];
        QImage *out = m_outputs[size_t(n - 1)];
        if (out && n <= PackedLevels)
            writeMeans(level.packed.data(), n, level.row, *out);
        else if (out)
            writeMeans(level.wide.data(), n, level.row, *out);
        if (size_t(n) < m_levels.size()) {
            Level &below = m_levels[size_t(n)];
            if (n < PackedLevels)
                gather(level.packed, level.size.width(), below.packed, below.half);
            else if (n == PackedLevels)
                gather(level.packed, level.size.width(), below.wide, below.half);
            else
                gather(level.wide, level.size.width(), below.wide, below.half);
            if (below.half || level.row == level.size.height() - 1) {
                below.half = false;
                finishRow(n + 1);
            } else {
                below.half = true;
            }
        }
        ++level.row;
    }

    template <class From, class To>
    static void gather(const std::vector<From> &row, int width, std::vector<To> &into, bool adding)
    {
        const auto widened = [](const From &v) -> To {
            if constexpr (std::is_same_v<From, To>)
                return v;
            else
                return widen(v);
        };
        for (int x = 0; x < int(into.size()); ++x) {
            To sum = widened(row[size_t(2 * x)]);
            if (2 * x + 1 < width)
                add(sum, widened(row[size_t(2 * x + 1)]));
            if (adding)
                add(into[size_t(x)], sum);
            else
                into[size_t(x)] = sum;
        }
    }

    template <class Sum>
    void writeMeans(const Sum *sums, int n, int row, QImage &out) const
    {
        if (out.format() == QImage::Format_Grayscale8)
            writeMeans(sums, n, row, out.scanLine(row));
        else
            writeMeans(sums, n, row, reinterpret_cast<quint32 *>(out.scanLine(row)));
    }

    // Whole blocks on a straight line; the short ones at the edges apart.
    template <class Sum, class Pixel>
    void writeMeans(const Sum *sums, int n, int row, Pixel *out) const
    {
        const int block = 1 << n;
        const int width = int(m_levels[size_t(n - 1)].size.width());
        const int rowSpan = std::min(block, m_covered.height() - row * block);
        const int whole = rowSpan == block ? m_covered.width() >> n : 0;
        int x = 0;
        for (; x < whole; ++x) {
            if constexpr (std::is_same_v<Sum, Packed>)
                store(fullMean(sums[x], n), out + x);
            else
                store(mean(sums[x], quint64(block) * quint64(block)), out + x);
        }
        for (; x < width; ++x) {
            const int columnSpan = std::min(block, m_covered.width() - x * block);
            store(mean(sums[x], quint64(rowSpan) * quint64(columnSpan)), out + x);
        }
    }

    const QImage &m_source;
    const QRect m_covered;
    const std::vector<QImage *> m_outputs;
    std::vector<Level> m_levels;
};

QImage::Format levelFormat(QImage::Format pictureFormat)
{
    switch (pictureFormat) {
    case QImage::Format_Grayscale8:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied: return pictureFormat;
    default: return QImage::Format_ARGB32_Premultiplied;
    }
}

}  // namespace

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

// A drawing is at least a pixel each way, so a level is usable while each
// side's extent is at least half a pixel.
int PictureLevels::deepestLevel(QSize pictureSize)
{
    int level = 0;
    const qint64 side = std::min(pictureSize.width(), pictureSize.height());
    while (level < MaxLevel && 2 * side >= (qint64(1) << (level + 1)))
        ++level;
    return level;
}

QSizeF PictureLevels::extent(QSize pictureSize, int level) { return QSizeF(pictureSize) / double(1 << level); }

QSize PictureLevels::size(QSize pictureSize, int level)
{
    const int block = 1 << level;
    return {int((qint64(pictureSize.width()) + block - 1) >> level),
            int((qint64(pictureSize.height()) + block - 1) >> level)};
}

QImage PictureLevels::make(int n, const QRect &region) const
{
    const int from = std::min(n, depth());
    const Source &source = m_sources[size_t(from)];
    const QRect held(source.origin, source.pixels.size());
    if (n == from)
        return held.contains(region) ? source.pixels.copy(region.translated(-source.origin)) : QImage();
    const int below = n - from;
    const int block = 1 << below;
    const QRect covered =
        QRect(region.topLeft() * block, region.size() * block) & QRect(QPoint(0, 0), size(m_size, from));
    // A part asked for beyond the pixels held is refused, not read.
    if (source.pixels.isNull() || (!covered.isEmpty() && !held.contains(covered)))
        return {};
    QImage out = ImageMemory::allocate(region.size(), levelFormat(source.pixels.format()));
    if (out.isNull() || covered.isEmpty())
        return out;
    std::vector<QImage *> outputs(size_t(below), nullptr);
    outputs.back() = &out;
    LevelPass(source.pixels, source.origin, covered, below, std::move(outputs)).run(nullptr);
    return out;
}

PictureLevels PictureLevels::build(const PictureLevels &sources, const std::atomic_bool *cancel)
{
    PictureLevels built(sources.m_size, sources.m_sources);
    const int from = sources.depth();
    const QImage &source = sources.m_sources.back().pixels;
    const int deepest = deepestLevel(sources.m_size);
    if (deepest <= from || !sources.isWhole(from))
        return built;
    std::vector<QImage> levels;
    std::vector<QImage *> outputs;
    levels.reserve(size_t(deepest - from));
    for (int n = from + 1; n <= deepest; ++n) {
        if (n >= FirstKept)
            levels.push_back(ImageMemory::allocate(size(sources.m_size, n), levelFormat(source.format())));
        else
            levels.emplace_back();
        outputs.push_back(levels.back().isNull() ? nullptr : &levels.back());
    }
    if (LevelPass(source, QPoint(0, 0), source.rect(), deepest - from, std::move(outputs)).run(cancel))
        built.m_levels = std::move(levels);
    return built;
}

PictureLevels::PictureLevels(const QImage &picture) : m_size(picture.size()), m_sources{{picture, {}}} {}

PictureLevels::PictureLevels(const QImage &part, QPoint origin, QSize pictureSize)
    : m_size(pictureSize), m_sources{{part, origin}}
{
}

PictureLevels::PictureLevels(QSize pictureSize, std::vector<Source> sources)
    : m_size(pictureSize), m_sources(std::move(sources))
{
    if (m_sources.empty())
        m_sources.emplace_back();
}

PictureLevels PictureLevels::turned(int quarterTurns) const
{
    if (quarterTurns % 4 == 0)
        return PictureLevels(m_size, m_sources);
    std::vector<Source> sources;
    for (int n = 0; n <= depth(); ++n) {
        const Source &source = m_sources[size_t(n)];
        if (source.pixels.isNull()) {
            sources.emplace_back();
            continue;
        }
        QImage pixels = PictureTurn::turned(source.pixels, quarterTurns);
        if (pixels.isNull())
            return {};
        const QRect held(source.origin, source.pixels.size());
        sources.push_back({std::move(pixels), PictureTurn::turnedRect(held, size(m_size, n), quarterTurns).topLeft()});
    }
    return PictureLevels(quarterTurns % 2 ? m_size.transposed() : m_size, std::move(sources));
}

PictureLevels PictureLevels::withSource(int n, const Source &source) const
{
    std::vector<Source> sources = m_sources;
    sources[size_t(n)] = source;
    return PictureLevels(m_size, std::move(sources));
}

bool PictureLevels::isNull() const
{
    return std::all_of(m_sources.begin(), m_sources.end(), [](const Source &s) { return s.pixels.isNull(); });
}

bool PictureLevels::isWhole(int n) const
{
    const Source &source = m_sources[size_t(n)];
    return !source.pixels.isNull() && source.origin.isNull() && source.pixels.size() == size(m_size, n);
}

const QImage &PictureLevels::level(int n) const
{
    static const QImage none;
    if (n <= depth())
        return isWhole(n) ? m_sources[size_t(n)].pixels : none;
    const size_t kept = size_t(n - depth() - 1);
    return kept < m_levels.size() ? m_levels[kept] : none;
}

bool PictureLevels::complete() const
{
    for (int n = 0; n <= depth(); ++n)
        if (!isWhole(n))
            return false;
    const int deeper = std::max(0, deepestLevel(m_size) - depth());
    const qsizetype firstKept = std::max(0, FirstKept - depth() - 1);
    return int(m_levels.size()) == deeper &&
           std::none_of(m_levels.begin() + std::min<qsizetype>(firstKept, m_levels.size()), m_levels.end(),
                        [](const QImage &l) { return l.isNull(); });
}
