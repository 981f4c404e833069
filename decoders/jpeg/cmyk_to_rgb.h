#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <vector>

// CMYK samples as Adobe's writers store them, inverted (255 is no ink), into
// RGB32 pixels in sRGB: through the file's ICC profile where it is a CMYK
// one lcms2 reads, relative colorimetric with black point compensation as
// image editors convert by default; else by plain inversion, each of C, M, Y
// taken with K (k x c / 255).
class CmykToRgb {
public:
    explicit CmykToRgb(const QByteArray &iccProfile);
    ~CmykToRgb();
    CmykToRgb(const CmykToRgb &) = delete;
    CmykToRgb &operator=(const CmykToRgb &) = delete;

    // A row of width pixels of 4 bytes, C, M, Y, K, in place.
    void convert(uchar *row, int width);

private:
    void *m_transform = nullptr;  // lcms2's cmsHTRANSFORM
    std::vector<uchar> m_samples;  // a row's CMYK, which lcms2 reads while the row is written
};
