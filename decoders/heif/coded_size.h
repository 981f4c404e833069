#pragma once

#include <QByteArrayView>
#include <QSize>
#include <optional>

// The size a HEIF item's bitstream decodes to, read from its parameter sets
// rather than taken from the item's ispe box, which a file may set to
// anything: the largest picture any sequence parameter set (HEVC) or
// sequence header (AV1) in the item's configuration box or its data
// declares. Nothing where none is found. Units: pixels.
namespace codedSize {

// config: the hvcC box's payload; data: the item's length-prefixed NAL units.
std::optional<QSize> hevc(QByteArrayView config, QByteArrayView data);
// config: the av1C box's payload; data: the item's OBUs.
std::optional<QSize> av1(QByteArrayView config, QByteArrayView data);

}  // namespace codedSize
