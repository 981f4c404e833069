#include "decoders/heif/heif_cost.h"

#include "decoders/heif/coded_size.h"

#include <QtEndian>
#include <algorithm>
#include <map>

namespace {

// Derivations deeper than this loop or are made to cost: real files derive
// a grid from coded tiles, an identity or overlay from those.
constexpr int MaxDepth = 4;

// Bytes a pixel of planar RGB takes at sampleBytes a sample.
constexpr qint64 PlanarRgb = 3;
// A coded picture in the decoder's frame, its copy handed out (both up to
// three full planes), then converted to planar RGB.
constexpr qint64 CodedStage = 3 + 3 + PlanarRgb;
// What an AV1 decoder holds whatever the picture's size (dav1d's threads
// and their buffers).
constexpr qint64 AV1DecoderBytes = qint64(8) << 20;

qint64 area(QSize size) { return qint64(size.width()) * size.height(); }

// Bits a sample, from the pixi box or else the codec's configuration.
int sampleBytesOf(const HeifItems::Item &item)
{
    if (const std::optional<QByteArrayView> pixi = HeifItems::property(item, "pixi"); pixi && pixi->size() >= 6)
        return quint8((*pixi)[5]) > 8 ? 2 : 1;
    if (const std::optional<QByteArrayView> hvcC = HeifItems::property(item, "hvcC"); hvcC && hvcC->size() >= 19)
        return (quint8((*hvcC)[17]) & 7) > 0 ? 2 : 1;  // luma bit depth less 8
    if (const std::optional<QByteArrayView> av1C = HeifItems::property(item, "av1C"); av1C && av1C->size() >= 3)
        return (quint8((*av1C)[2]) & 0x40) ? 2 : 1;
    return 1;
}

// The canvas size a grid's or an overlay's descriptor gives: after a
// version, flags whose lowest bit says 32-bit fields, and skip bytes.
std::optional<QSize> canvasOf(QByteArrayView descriptor, qsizetype skip)
{
    if (descriptor.size() < 2)
        return std::nullopt;
    const bool wide = quint8(descriptor[1]) & 1;
    const qsizetype at = 2 + skip, fieldSize = wide ? 4 : 2;
    if (descriptor.size() < at + 2 * fieldSize)
        return std::nullopt;
    const auto field = [&](qsizetype offset) -> quint32 {
        return wide ? qFromBigEndian<quint32>(descriptor.data() + offset)
                    : qFromBigEndian<quint16>(descriptor.data() + offset);
    };
    const quint32 width = field(at), height = field(at + fieldSize);
    return QSize(int(std::min<quint32>(width, INT_MAX)), int(std::min<quint32>(height, INT_MAX)));
}

class Counter {
public:
    Counter(const HeifItems &items, int threads) : m_items(items), m_threads(threads) {}

    HeifCost of(quint32 id, int depth)
    {
        if (const auto known = m_known.find(id); known != m_known.end())
            return known->second;
        HeifCost cost;
        const HeifItems::Item *item = m_items.item(id);
        if (!item || depth > MaxDepth) {
            cost.damaged = true;
            return cost;
        }
        cost.sampleBytes = sampleBytesOf(*item);
        if (item->type == "hvc1" || item->type == "av01")
            coded(*item, cost);
        else if (item->type == "grid")
            grid(*item, depth, cost);
        else if (item->type == "iden" || item->type == "iovl")
            derived(*item, depth, cost);
        else
            cost.unsupported = true;
        m_known[id] = cost;
        return cost;
    }

private:
    void coded(const HeifItems::Item &item, HeifCost &cost) const
    {
        const QByteArrayView data = item.data.value_or(QByteArrayView());
        const std::optional<QSize> size =
            item.type == "hvc1" ? codedSize::hevc(HeifItems::property(item, "hvcC").value_or(QByteArrayView()), data)
                                : codedSize::av1(HeifItems::property(item, "av1C").value_or(QByteArrayView()), data);
        cost.size = size.value_or(HeifItems::spatialExtent(item).value_or(QSize()));
        const bool av1 = item.type == "av01";
        cost.bytes = area(cost.size) * CodedStage * cost.sampleBytes + (av1 ? AV1DecoderBytes : 0);
        cost.decoderStarts = av1 ? HeifCost::AV1Start : 1;
    }

    void grid(const HeifItems::Item &item, int depth, HeifCost &cost)
    {
        const QByteArrayView descriptor = item.data.value_or(QByteArrayView());
        const std::optional<QSize> canvas = canvasOf(descriptor, 2);
        if (!canvas || item.derivedFrom.empty()) {
            cost.damaged = true;
            return;
        }
        const int rows = quint8(descriptor[2]) + 1, columns = quint8(descriptor[3]) + 1;
        cost.size = *canvas;
        // libheif places the tiles by their ispe size, and leaves a canvas
        // pixel no tile covers as the memory held: a grid must be covered,
        // with no tile wholly outside it.
        const std::optional<QSize> tile = spatialExtentOf(item.derivedFrom.front());
        if (qsizetype(item.derivedFrom.size()) != qsizetype(rows) * columns || !tile || tile->isEmpty() ||
            qint64(tile->width()) * columns < canvas->width() || qint64(tile->height()) * rows < canvas->height() ||
            qint64(tile->width()) * (columns - 1) >= canvas->width() ||
            qint64(tile->height()) * (rows - 1) >= canvas->height()) {
            cost.damaged = true;
            return;
        }
        qint64 largestTile = 0;
        for (quint32 tileId : item.derivedFrom) {
            const HeifCost tileCost = of(tileId, depth + 1);
            if (tileCost.damaged || spatialExtentOf(tileId) != tile) {
                cost.damaged = true;
                return;
            }
            cost.decoderStarts += tileCost.decoderStarts;
            cost.unsupported = cost.unsupported || tileCost.unsupported;
            largestTile = std::max(largestTile, tileCost.bytes);
            cost.sampleBytes = std::max(cost.sampleBytes, tileCost.sampleBytes);
            if (cost.decoderStarts > HeifCost::MaxDecoderStarts)
                return;
        }
        const qint64 atOnce = std::min<qint64>(m_threads, qint64(item.derivedFrom.size()));
        cost.bytes = area(cost.size) * PlanarRgb * cost.sampleBytes + atOnce * largestTile;
    }

    // An identity derivation (its source transformed) or an overlay (its
    // sources pasted one by one on a canvas of its own).
    void derived(const HeifItems::Item &item, int depth, HeifCost &cost)
    {
        const bool overlay = item.type == "iovl";
        if (item.derivedFrom.empty() || (!overlay && item.derivedFrom.size() != 1)) {
            cost.damaged = true;
            return;
        }
        qint64 largestSource = 0;
        for (quint32 sourceId : item.derivedFrom) {
            const HeifCost source = of(sourceId, depth + 1);
            if (source.damaged) {
                cost.damaged = true;
                return;
            }
            cost.decoderStarts += source.decoderStarts;
            cost.unsupported = cost.unsupported || source.unsupported;
            cost.sampleBytes = std::max(cost.sampleBytes, source.sampleBytes);
            largestSource = std::max(largestSource, source.bytes + area(source.size) * PlanarRgb * source.sampleBytes);
            cost.size = source.size;
            if (cost.decoderStarts > HeifCost::MaxDecoderStarts)
                return;
        }
        if (overlay) {
            const std::optional<QSize> canvas = canvasOf(item.data.value_or(QByteArrayView()), 8);
            if (!canvas) {
                cost.damaged = true;
                return;
            }
            cost.size = *canvas;
        }
        cost.bytes = area(cost.size) * PlanarRgb * cost.sampleBytes + largestSource;
    }

    std::optional<QSize> spatialExtentOf(quint32 id) const
    {
        const HeifItems::Item *item = m_items.item(id);
        return item ? HeifItems::spatialExtent(*item) : std::nullopt;
    }

    const HeifItems &m_items;
    const int m_threads;
    std::map<quint32, HeifCost> m_known;
};

}  // namespace

HeifCost HeifCost::of(const HeifItems &items, quint32 id, int threads)
{
    return Counter(items, std::max(threads, 1)).of(id, 0);
}
