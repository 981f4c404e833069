#pragma once

#include <QByteArray>
#include <QImage>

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

    // In place: an RGB32 picture whose pixels' bytes are still C, M, Y, K.
    // Its rows are shared out over the machine's threads.
    void convert(QImage &picture) const;

private:
    void convertRow(uchar *row, int width) const;

    void *m_transform = nullptr;  // lcms2's cmsHTRANSFORM
};
