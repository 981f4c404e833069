/*
 * Turns the box tree of a HEIF file into a list of items that other code can query by id.
 * HeifItems::read splits the file into boxes, finds the meta box and takes the item ids and types
 * from it first. It then sorts them, because lookups by id are binary searches. References,
 * properties and data locations are attached afterwards to items already in that list, and ids it
 * does not hold are passed over. Parsing goes through a bounds-checked reader whose failure flag
 * stays set, so loops can read several fields and test once. What is kept of the file's contents
 * is views into its bytes, not copies.
 */
#include "decoders/heif/heif_items.h"

#include <QtEndian>
#include <algorithm>
#include <map>

namespace {

// Big-endian fields read in order; a read past the end marks the reader
// failed and gives zero.
class Fields {
public:
    explicit Fields(QByteArrayView bytes) : m_bytes(bytes) {}

    // Takes size bytes, most significant first: the bytes 01 2C read as 300. A size of 0 succeeds,
    // gives zero and moves nothing, which is how the optional fields of iloc read as absent. A
    // failed read does not advance either, so zero alone does not tell failure: callers have to
    // ask failed().
    quint64 number(int size)
    {
        if (size < 0 || size > 8 || m_at + size > m_bytes.size()) {
            m_failed = true;
            return 0;
        }
        quint64 value = 0;
        for (int i = 0; i < size; ++i)
            value = value << 8 | quint8(m_bytes[m_at++]);
        return value;
    }
    quint32 u8() { return quint32(number(1)); }
    quint32 u16() { return quint32(number(2)); }
    quint32 u32() { return quint32(number(4)); }
    QByteArrayView take(qsizetype size)
    {
        if (size < 0 || m_at + size > m_bytes.size()) {
            m_failed = true;
            return {};
        }
        const QByteArrayView taken = m_bytes.sliced(m_at, size);
        m_at += size;
        return taken;
    }
    QByteArrayView rest() { return take(m_bytes.size() - m_at); }
    bool atEnd() const { return m_at >= m_bytes.size(); }
    bool failed() const { return m_failed; }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
    bool m_failed = false;
};

struct Box {
    QByteArrayView type;
    QByteArrayView payload;
};

// The boxes laid end to end in bytes; nothing when one runs past the end.
std::optional<std::vector<Box>> boxesIn(QByteArrayView bytes)
{
    std::vector<Box> boxes;
    qsizetype at = 0;
    // Empty input gives an empty list, which is not a failure. Fewer than 8 bytes left over at the
    // end fail the header read and with it the whole list.
    while (at < bytes.size()) {
        Fields fields(bytes.sliced(at));
        quint64 size = fields.u32();
        const QByteArrayView type = fields.take(4);
        quint64 header = 8;
        // A size of 1 means the real size follows the type as 64 bits, so the header grows from 8
        // to 16 bytes.
        if (size == 1)
            size = fields.number(8), header = 16;
        else if (size == 0)  // to the end
            size = quint64(bytes.size() - at);
        // The size counts the header too, so a box of 24 with a short header has 16 bytes of
        // payload. Requiring size >= header keeps the subtraction below from wrapping and moves
        // the loop on by at least 8 bytes each time. The failure test also catches a size that
        // reads as 0 only because the bytes ran out.
        if (fields.failed() || size < header || size > quint64(bytes.size() - at))
            return std::nullopt;
        boxes.push_back({type, bytes.sliced(at + qsizetype(header), qsizetype(size - header))});
        at += qsizetype(size);
    }
    return boxes;
}

// The first box of the type wins; later ones of the same type are ignored.
std::optional<QByteArrayView> boxIn(const std::vector<Box> &boxes, QByteArrayView type)
{
    for (const Box &box : boxes)
        if (box.type == type)
            return box.payload;
    return std::nullopt;
}

// A full box's version; its flags go to flags.
quint32 versionOf(Fields &fields, quint32 *flags = nullptr)
{
    // The top byte is the version and the lower 24 bits the flags: 0x02000001 is version 2 with
    // flags 1.
    const quint32 word = fields.u32();
    if (flags)
        *flags = word & 0xFFFFFF;
    return word >> 24;
}

struct Extent {
    quint64 offset = 0;
    quint64 length = 0;
};
struct Location {
    int method = 0;  // 0: in the file, 1: in the idat box, 2: in another item
    quint64 base = 0;
    std::vector<Extent> extents;
};

// Fills out with a location for each item id; an id listed twice keeps the last one. The widths of
// the fields come from the box itself.
bool readLocations(QByteArrayView payload, std::map<quint32, Location> &out)
{
    Fields fields(payload);
    const quint32 version = versionOf(fields);
    const quint32 sizes = fields.u16();
    // Each width is a nibble counting bytes: 0x4480 gives 4-byte offsets, 4-byte lengths and an
    // 8-byte base. A width of 0 leaves its field out, and one above 8 makes the reader fail at
    // that field.
    const int offsetSize = int(sizes >> 12), lengthSize = int(sizes >> 8 & 15), baseSize = int(sizes >> 4 & 15);
    const int indexSize = version >= 1 ? int(sizes & 15) : 0;
    const quint32 count = version < 2 ? fields.u16() : fields.u32();
    if (version > 2 || count > quint32(HeifItems::MaxItems))
        return false;
    for (quint32 i = 0; i < count && !fields.failed(); ++i) {
        const quint32 id = version < 2 ? fields.u16() : fields.u32();
        Location location;
        if (version >= 1)
            location.method = int(fields.u16() & 15);
        fields.u16();  // data reference
        location.base = fields.number(baseSize);
        const quint32 extents = fields.u16();
        for (quint32 e = 0; e < extents && !fields.failed(); ++e) {
            // The extent index is read only to step over it; before version 1 its width is 0 and
            // nothing is consumed.
            fields.number(indexSize);
            const quint64 offset = fields.number(offsetSize);
            location.extents.push_back({offset, fields.number(lengthSize)});
        }
        out[id] = std::move(location);
    }
    return !fields.failed();
}

// The item's data where it lies in one piece (a single extent, as encoders
// write it); items in pieces are left to libheif.
std::optional<QByteArrayView> dataAt(const Location &location, QByteArrayView file, QByteArrayView idat)
{
    if (location.method > 1 || location.extents.size() != 1)
        return std::nullopt;
    const QByteArrayView source = location.method == 0 ? file : idat;
    const Extent &extent = location.extents.front();
    // Offsets count from the start of the source chosen above, either the whole file or the idat
    // payload.
    const quint64 start = location.base + extent.offset;
    if (start > quint64(source.size()))
        return std::nullopt;
    // A length of 0 means the rest of the source. The check after it compares with what is left
    // instead of adding to start, so a huge length cannot wrap: in a source of 1000 bytes, start
    // 900 and length 200 fail because 200 is more than 100.
    const quint64 length = extent.length == 0 ? quint64(source.size()) - start : extent.length;
    if (length > quint64(source.size()) - start)
        return std::nullopt;
    return source.sliced(qsizetype(start), qsizetype(length));
}

}  // namespace

// Binary search, which relies on m_items being sorted by id. The pointer goes into that vector, so
// it holds only while the vector is neither changed nor destroyed.
const HeifItems::Item *HeifItems::item(quint32 id) const
{
    const auto found =
        std::lower_bound(m_items.begin(), m_items.end(), id, [](const Item &item, quint32 id) { return item.id < id; });
    return found != m_items.end() && found->id == id ? &*found : nullptr;
}

std::optional<QByteArrayView> HeifItems::property(const Item &item, QByteArrayView type)
{
    for (const Property &property : item.properties)
        if (property.type == type)
            return property.payload;
    return std::nullopt;
}

std::optional<QSize> HeifItems::spatialExtent(const Item &item)
{
    const std::optional<QByteArrayView> ispe = property(item, "ispe");
    if (!ispe || ispe->size() < 12)
        return std::nullopt;
    // The first 4 payload bytes are version and flags, then come width and height. Both are
    // unsigned 32-bit while QSize holds ints, so larger values are cut to INT_MAX instead of
    // turning negative.
    const auto width = qFromBigEndian<quint32>(ispe->data() + 4), height = qFromBigEndian<quint32>(ispe->data() + 8);
    return QSize(int(std::min<quint32>(width, INT_MAX)), int(std::min<quint32>(height, INT_MAX)));
}

std::optional<HeifItems> HeifItems::read(QByteArrayView file, Refusal *refusal)
{
    Refusal ignored;
    Refusal &why = refusal ? *refusal : ignored;
    // Set before any parsing so that every early return reports damage unless it says otherwise.
    // It keeps this value on success too, so refusal means something only when no items are
    // returned.
    why = Refusal::Damaged;
    const std::optional<std::vector<Box>> top = boxesIn(file);
    const std::optional<QByteArrayView> meta = top ? boxIn(*top, "meta") : std::nullopt;
    if (!meta || meta->size() < 4)
        return std::nullopt;
    // The meta box opens with 4 bytes of version and flags, which must be skipped before its child
    // boxes begin.
    const std::optional<std::vector<Box>> boxes = boxesIn(meta->sliced(4));
    if (!boxes)
        return std::nullopt;

    HeifItems items;
    // The item infos: an id and a type each.
    const std::optional<QByteArrayView> iinf = boxIn(*boxes, "iinf");
    if (!iinf)
        return std::nullopt;
    Fields infos(*iinf);
    const quint32 count = versionOf(infos) == 0 ? infos.u16() : infos.u32();
    if (count > quint32(MaxItems)) {
        why = Refusal::TooMany;
        return std::nullopt;
    }
    const std::optional<std::vector<Box>> entries = boxesIn(infos.rest());
    if (infos.failed() || !entries)
        return std::nullopt;
    // The declared count is not compared with the entries found, so the limit is applied again to
    // the boxes really there.
    if (entries->size() > size_t(MaxItems)) {
        why = Refusal::TooMany;
        return std::nullopt;
    }
    for (const Box &entry : *entries) {
        Fields fields(entry.payload);
        const quint32 version = versionOf(fields);
        // Only entries of version 2 and up are read, as these carry the id and four-letter type in
        // the layout below.
        if (entry.type != "infe" || version < 2)
            continue;
        Item item;
        item.id = version == 2 ? fields.u16() : fields.u32();
        fields.u16();  // protection
        item.type = fields.take(4);
        if (fields.failed())
            return std::nullopt;
        items.m_items.push_back(std::move(item));
    }
    // Must come before the first lookup below, and no item is added after it, so the pointers
    // mutableItem hands out stay good.
    std::sort(items.m_items.begin(), items.m_items.end(), [](const Item &a, const Item &b) { return a.id < b.id; });
    const auto mutableItem = [&items](quint32 id) { return const_cast<Item *>(items.item(id)); };

    if (const std::optional<QByteArrayView> pitm = boxIn(*boxes, "pitm")) {
        Fields fields(*pitm);
        items.m_primary = versionOf(fields) == 0 ? fields.u16() : fields.u32();
    }

    if (const std::optional<QByteArrayView> iref = boxIn(*boxes, "iref")) {
        Fields fields(*iref);
        // The box's version sets the width of ids for all its references, on both the from and the
        // to side.
        const int idSize = versionOf(fields) == 0 ? 2 : 4;
        const std::optional<std::vector<Box>> references = boxesIn(fields.rest());
        if (!references)
            return std::nullopt;
        for (const Box &reference : *references) {
            Fields to(reference.payload);
            const auto from = quint32(to.number(idSize));
            const quint32 toCount = to.u16();
            for (quint32 i = 0; i < toCount && !to.failed(); ++i) {
                const auto target = quint32(to.number(idSize));
                // The direction differs by type. A dimg reference goes from the derived picture to
                // its sources, so the sources are stored on from. Thumbnails and auxiliaries point
                // at the picture they belong to, so from is stored on the target.
                if (reference.type == "dimg") {
                    if (Item *item = mutableItem(from))
                        item->derivedFrom.push_back(target);
                } else if (reference.type == "thmb" || reference.type == "auxl") {
                    if (Item *item = mutableItem(target))
                        (reference.type == "thmb" ? item->thumbnails : item->auxiliaries).push_back(from);
                }
            }
            if (to.failed())
                return std::nullopt;
        }
    }

    if (const std::optional<QByteArrayView> iprp = boxIn(*boxes, "iprp")) {
        const std::optional<std::vector<Box>> children = boxesIn(*iprp);
        const std::optional<QByteArrayView> ipco = children ? boxIn(*children, "ipco") : std::nullopt;
        const std::optional<std::vector<Box>> properties = ipco ? boxesIn(*ipco) : std::nullopt;
        if (!properties)
            return std::nullopt;
        for (const Box &ipma : *children) {
            if (ipma.type != "ipma")
                continue;
            Fields fields(ipma.payload);
            quint32 flags = 0;
            const quint32 version = versionOf(fields, &flags);
            const quint32 entryCount = fields.u32();
            for (quint32 i = 0; i < entryCount && !fields.failed(); ++i) {
                const quint32 id = version < 1 ? fields.u16() : fields.u32();
                // May be null for an id not in the list; its associations are still read, because
                // the next entry starts after them.
                Item *item = mutableItem(id);
                const quint32 associations = fields.u8();
                for (quint32 a = 0; a < associations && !fields.failed(); ++a) {
                    // The top bit is a flag and not part of the index, which counts from 1, with 0
                    // for no property: the byte 0x83 becomes 3 and picks (*properties)[2].
                    const quint32 index = (flags & 1) ? fields.u16() & 0x7FFF : fields.u8() & 0x7F;
                    if (index > properties->size())
                        return std::nullopt;
                    if (item && index > 0)
                        item->properties.push_back({(*properties)[index - 1].type, (*properties)[index - 1].payload});
                }
            }
            if (fields.failed())
                return std::nullopt;
        }
    }

    // Items without a location, or whose data dataAt cannot give as one piece, keep an empty data;
    // that does not refuse the file.
    if (const std::optional<QByteArrayView> iloc = boxIn(*boxes, "iloc")) {
        std::map<quint32, Location> locations;
        if (!readLocations(*iloc, locations))
            return std::nullopt;
        const QByteArrayView idat = boxIn(*boxes, "idat").value_or(QByteArrayView());
        for (const auto &[id, location] : locations)
            if (Item *item = mutableItem(id))
                item->data = dataAt(location, file, idat);
    }
    return items;
}
