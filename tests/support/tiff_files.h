#pragma once

#include <QByteArray>
#include <QSize>
#include <functional>
#include <tiffio.h>
#include <vector>

// The layout of a TIFF page written with libtiff: what its directory says.
struct TiffLayout {
    QSize size;
    uint16_t photometric = PHOTOMETRIC_RGB;
    uint16_t samples = 3;  // a pixel's, extra samples included
    uint16_t bits = 8;  // a sample's
    std::vector<uint16_t> extras = {};  // the extra samples' kinds
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE;
    QSize tile = {};  // in strips when empty
    uint32_t rowsPerStrip = 0;  // 0: one strip
    uint16_t orientation = ORIENTATION_TOPLEFT;
    std::vector<uint16_t> colourMap = {};  // 2^bits reds, then as many greens and blues
    QByteArray icc = {};
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    bool bigEndian = false;
};

// The value of sample s of the pixel at (x, y), as stored: up to 2^bits - 1.
using TiffSampleAt = std::function<uint32_t(int x, int y, int s)>;

struct TiffPage {
    TiffLayout layout;
    TiffSampleAt sampleAt;
};

// The pages written with libtiff into memory, one directory each. JPEG
// YCbCr pages are given RGB samples, which libtiff converts; WebP is
// lossless.
QByteArray tiffFile(const std::vector<TiffPage> &pages);
inline QByteArray tiffFile(const TiffLayout &layout, const TiffSampleAt &sampleAt)
{
    return tiffFile({{layout, sampleAt}});
}
