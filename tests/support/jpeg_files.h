#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdio>
#include <lcms2.h>

// jpeglib.h needs FILE from <cstdio> first.
#include <jpeglib.h>

// JPEG files written by libjpeg itself, in the codings Qt's writer has no
// option for, and the CMYK profile they may carry.

struct JpegCoding {
    bool progressive = false;
    bool arithmetic = false;
    unsigned restartRows = 0;  // a restart marker every so many MCU rows
    J_COLOR_SPACE stored = JCS_UNKNOWN;  // libjpeg's choice for the picture unless set
    // The first component's sampling factors (2 x 2, 4:2:0, unless set);
    // the others' are 1 x 1.
    int hSampling = 0;
    int vSampling = 0;
    int orientation = 0;  // the EXIF orientation written, 1 to 8; none when 0
};

// RGB32 pictures are written as colour (their bytes taken as blue, green,
// red and a pad, as on a little-endian machine), Grayscale8 ones as grey,
// RGBA8888 ones as CMYK (their bytes taken as C, M, Y, K).
QByteArray jpegFile(const QImage &picture, const JpegCoding &coding, const QByteArray &iccProfile = {});

// The profile as an ICC file's bytes; it is closed.
QByteArray iccBytes(cmsHPROFILE profile);
// A CMYK profile of lcms2's making, far from a plain inversion.
QByteArray madeCmykProfile();
