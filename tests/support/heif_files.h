#pragma once

#include <QByteArray>
#include <QImage>
#include <array>
#include <libheif/heif.h>
#include <vector>

// A HEIC or AVIF file encoded with libheif, losslessly (4:4:4, RGB kept as
// RGB unless another matrix is named), for the reader's tests: stored so that a viewer shows it turned or
// mirrored as the orientation says, with the ICC profile if one is given,
// else an nclx colour box naming the primaries and the curve. libheif's
// lossless path still rounds a saturated channel by one step.
struct HeifFile {
    heif_compression_format format = heif_compression_HEVC;
    QImage stored;  // the 8-bit pixels; their alpha, if the format has it
    // Or 10-bit RGB samples, row by row, of a picture of wideSize.
    std::vector<std::array<quint16, 3>> wide = {};
    QSize wideSize = {};
    heif_orientation orientation = heif_orientation_normal;
    QByteArray icc = {};
    heif_color_primaries primaries = heif_color_primaries_ITU_R_BT_709_5;
    heif_transfer_characteristics curve = heif_transfer_characteristic_IEC_61966_2_1;
    // libaom refuses 10-bit RGB: deeper AVIF needs a YCbCr matrix.
    heif_matrix_coefficients matrix = heif_matrix_coefficients_RGB_GBR;
    int thumbnail = 0;  // the longest side of a thumbnail; none at 0

    QByteArray bytes() const;
};

// The 8-bit picture as format, the rest as HeifFile's defaults.
QByteArray heifFile(heif_compression_format format, const QImage &stored,
                    heif_orientation orientation = heif_orientation_normal, const QByteArray &icc = {},
                    heif_color_primaries primaries = heif_color_primaries_ITU_R_BT_709_5);
