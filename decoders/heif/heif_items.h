#pragma once

#include <QByteArrayView>
#include <QList>
#include <QSize>
#include <optional>
#include <vector>

// The items of a HEIF or AVIF file as its meta box lists them, read here
// without libheif so that what a decode will cost is known before libheif
// is asked for it: each item's type, the items it is derived from, its
// properties and where its data lies. The views point into the file's
// bytes, which must outlive the object.
class HeifItems {
public:
    // More items than any camera or phone writes (a 100-megapixel grid of
    // 512-pixel tiles, with its alpha, is about 800); libheif's own parse
    // grows with the square of the count.
    static constexpr int MaxItems = 4096;

    // Why a file gave no items.
    enum class Refusal { Damaged, TooMany };

    struct Property {
        QByteArrayView type;  // four letters
        QByteArrayView payload;  // after the box header
    };
    struct Item {
        quint32 id = 0;
        QByteArrayView type;  // four letters: hvc1, av01, grid, iden, iovl, ...
        std::vector<quint32> derivedFrom;  // dimg: tiles, overlaid or identity sources, in order
        std::vector<quint32> thumbnails;  // items that are thumbnails of this one
        std::vector<quint32> auxiliaries;  // auxl: alpha, depth and other planes of this one
        std::vector<Property> properties;  // in association order
        std::optional<QByteArrayView> data;  // where the file or the idat box holds it whole
    };

    // The items of the file, or why none: damaged where the boxes do not
    // hold together, too many past MaxItems.
    static std::optional<HeifItems> read(QByteArrayView file, Refusal *refusal = nullptr);

    quint32 primary() const { return m_primary; }
    const Item *item(quint32 id) const;
    // The item's first property of this type.
    static std::optional<QByteArrayView> property(const Item &item, QByteArrayView type);
    // The ispe box's size, where the item has one.
    static std::optional<QSize> spatialExtent(const Item &item);

private:
    quint32 m_primary = 0;
    std::vector<Item> m_items;  // by id
};
