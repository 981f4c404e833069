#include "decoders/jpeg/cmyk_to_rgb.h"

#include "decoders/parallel_rows.h"

#include <QColor>
#include <lcms2.h>
#include <vector>

CmykToRgb::CmykToRgb(const QByteArray &iccProfile)
{
    if (iccProfile.isEmpty())
        return;
    cmsHPROFILE cmyk = cmsOpenProfileFromMem(iccProfile.constData(), cmsUInt32Number(iccProfile.size()));
    if (!cmyk)
        return;
    if (cmsGetColorSpace(cmyk) == cmsSigCmykData) {
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        // RGB32's bytes in memory: blue, green, red, then the alpha, which
        // lcms2 leaves alone. Without its cache of the last pixel, the
        // transform may serve several threads at once.
        const cmsUInt32Number out = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TYPE_BGRA_8 : TYPE_ARGB_8;
        m_transform = cmsCreateTransform(cmyk, TYPE_CMYK_8_REV, srgb, out, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE);
        cmsCloseProfile(srgb);
    }
    cmsCloseProfile(cmyk);
}

CmykToRgb::~CmykToRgb()
{
    if (m_transform)
        cmsDeleteTransform(m_transform);
}

void CmykToRgb::convert(QImage &picture) const
{
    uchar *bits = picture.bits();
    const qsizetype bytesPerLine = picture.bytesPerLine();
    const int width = picture.width();
    parallelRows(picture.height(), [&](int first, int end) {
        for (int y = first; y < end; ++y)
            convertRow(bits + y * bytesPerLine, width);
    });
}

void CmykToRgb::convertRow(uchar *row, int width) const
{
    auto *pixels = reinterpret_cast<QRgb *>(row);
    if (!m_transform) {
        for (int x = 0; x < width; ++x) {
            const uchar *p = row + 4 * x;
            const int k = p[3];
            pixels[x] = qRgb(k * p[0] / 255, k * p[1] / 255, k * p[2] / 255);
        }
        return;
    }
    // lcms2 reads a pixel's CMYK while it writes the pixel before it.
    const std::vector<uchar> samples(row, row + 4 * qsizetype(width));
    cmsDoTransform(m_transform, samples.data(), row, cmsUInt32Number(width));
    for (int x = 0; x < width; ++x)
        pixels[x] |= 0xff000000;
}
