#include "decoders/jpeg/cmyk_to_rgb.h"

#include <QColor>
#include <cstring>
#include <lcms2.h>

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
        // lcms2 leaves alone.
        const cmsUInt32Number out = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TYPE_BGRA_8 : TYPE_ARGB_8;
        m_transform = cmsCreateTransform(cmyk, TYPE_CMYK_8_REV, srgb, out, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_BLACKPOINTCOMPENSATION);
        cmsCloseProfile(srgb);
    }
    cmsCloseProfile(cmyk);
}

CmykToRgb::~CmykToRgb()
{
    if (m_transform)
        cmsDeleteTransform(m_transform);
}

void CmykToRgb::convert(uchar *row, int width)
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
    m_samples.assign(row, row + 4 * qsizetype(width));
    cmsDoTransform(m_transform, m_samples.data(), row, cmsUInt32Number(width));
    for (int x = 0; x < width; ++x)
        pixels[x] |= 0xff000000;
}
