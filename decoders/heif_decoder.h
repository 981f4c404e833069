#pragma once

#include "decoders/picture_decoder.h"

// Decodes the primary image of a HEIF (HEIC) or AVIF file held in memory with
// libheif, its transformations (rotation, mirror, clean aperture) applied, as
// RGB32, or ARGB32 when it has alpha. Its colour profile (ICC or nclx) is set
// as the picture's colour space; the loader converts to sRGB.
//
// A file that is cut or damaged is Corrupt; one whose codec or features
// libheif cannot decode here is Unsupported.
//
// The limit is checked from the header before any pixel is decoded.
class HeifDecoder : public PictureDecoder {
public:
    // The two formats are read alike; a file is told by the brands its ftyp
    // box names, AVIF's first, as an AVIF file may name HEIF's too.
    enum class Brand { Heif, Avif };

    explicit HeifDecoder(Brand brand) : m_brand(brand) {}

    bool recognises(QByteArrayView head) const override;
    DecodedPicture decode(const QByteArray &bytes, const DecodeRequest &request) const override;

private:
    Brand m_brand;
};
