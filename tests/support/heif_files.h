#pragma once

#include <QByteArray>
#include <QImage>
#include <libheif/heif.h>

// The picture encoded with libheif, losslessly (4:4:4, RGB kept as RGB), as
// HEIC or AVIF, stored so that a viewer shows it turned or mirrored as the
// orientation says, with the ICC profile if one is given, else an nclx
// colour box naming primaries (sRGB's by default) and the sRGB curve.
// libheif's lossless path still rounds a saturated channel by one step.
QByteArray heifFile(heif_compression_format format, const QImage &stored,
                    heif_orientation orientation = heif_orientation_normal, const QByteArray &icc = {},
                    heif_color_primaries primaries = heif_color_primaries_ITU_R_BT_709_5);
