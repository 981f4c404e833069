#pragma once

#include "decoders/decoded_picture.h"

#include <QByteArray>

// Decodes the primary image of a HEIF (HEIC) or AVIF file held in memory with
// libheif, its transformations (rotation, mirror, clean aperture) applied, as
// RGB32, or ARGB32 when it has alpha. Its colour profile (ICC or nclx) is set
// as the picture's colour space; the loader converts to sRGB.
//
// A file that is cut or damaged is Corrupt; one whose codec or features
// libheif cannot decode here is Unsupported.
class HeifDecoder {
public:
    // byteLimit: the largest picture accepted, at four bytes a pixel,
    // checked from the header before any pixel is decoded.
    static DecodedPicture decode(const QByteArray &file, qint64 byteLimit);
};
