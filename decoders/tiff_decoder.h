#pragma once

#include "decoders/picture_decoder.h"

// Reads the first picture of a TIFF file held in memory with libtiff.
//
// Grey, palette, RGB and CMYK pixels of 1 to 16 bits, in strips or tiles,
// contiguous or in planes, are read here row by row (see TiffSamples); other
// colour kinds libtiff converts itself (YCbCr not in JPEG, CIE L*a*b*,
// LogLuv), a row of strips or tiles at a time. Either way the picture, what
// is read into and libtiff's own allocations count within the request's
// limit. The file's ICC profile is the picture's colour space (unless it is
// a CMYK picture's, which Qt cannot use), and its orientation tag is left to
// DecodedPicture::upright.
//
// Unsupported: a compression libtiff was built without, samples that are
// signed or floating point (L*a*b*'s and LogLuv's apart), colour kinds
// neither reads. Damaged: a first directory libtiff cannot open, and any
// error it reports while reading the pixels.
class TiffDecoder : public PictureDecoder {
public:
    // Classic and big TIFF, in either byte order.
    bool recognises(QByteArrayView head) const override;
    DecodedPicture decode(const QByteArray &bytes, const DecodeRequest &request) const override;
};
