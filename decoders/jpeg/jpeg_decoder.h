#pragma once

#include "decoders/picture_decoder.h"

// Decodes a JPEG file, already in memory, with libjpeg-turbo straight into
// the picture the workspace paints: RGB32 for colour, Grayscale8 for grey.
// The EXIF orientation is applied while the rows arrive, so a turned phone
// photo costs no second copy of its pixels; the ICC profile becomes the
// picture's colour space, except a CMYK or YCCK file's, which is converted
// to sRGB through it (see CmykToRgb).
//
// A file whose scan data is cut short or damaged is refused rather than
// shown with a grey or smeared part, and so is one whose scans, counted from
// its markers before any is decoded, are more than 100 or pass over more than
// 100 million blocks in all. The limit is checked before any pixel is
// decoded, and libjpeg's own memory counts within it; a cancel ends the
// decode within a row or a scan's band.
//
// Unsupported: a valid file of a kind this build of libjpeg does not decode
// (12 or 16 bits a sample, lossless, hierarchical).
//
// The reduced levels of a file of one scan are libjpeg's DCT-scaled decodes
// at 1/2, 1/4 and 1/8:
// each block's coefficients transformed straight to fewer pixels, for less
// than the IDCT and colour conversion of the whole picture (the entropy
// decode is the same). The orientation, the profile and CMYK apply to them
// as to the whole.
class JpegDecoder : public PictureDecoder {
public:
    static constexpr int ReducedLevels = 3;

    // ReducedLevels for a file of one scan. A file of several (progressive
    // ones) has none: each scan is read whatever the scale, and a
    // 100-megapixel one decodes at 1/8 in 1.1 s against 1.3 s whole.
    int reducedLevels(QByteArrayView bytes) const override;
    bool recognises(QByteArrayView head) const override;
    DecodedPicture decode(const QByteArray &bytes, const DecodeRequest &request) const override;
    // The part is cut to the picture (a pixel of the corner when that leaves
    // nothing) and decoded at the level asked for, at most ReducedLevels: the
    // same pixels as that part of decode()'s picture at that level, and the
    // limit counts the part. With the rest left unread the look is Decoded
    // with no pixels where the part is the whole picture at full size or the
    // file has several scans, since it would then cost the whole decode.
    std::optional<DecodedPart> decodePart(const QByteArray &bytes, const DecodeRequest &request, const PartFor &partFor,
                                          Rest rest) const override;
};
