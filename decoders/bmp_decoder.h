#pragma once

#include "decoders/picture_decoder.h"

// Decodes a BMP file held in memory into RGB32, or ARGB32 where it has an
// alpha channel or, compressed, may leave pixels unset: every picture starts
// transparent black. Channel masks of any width are rescaled to 0-255
// (v * 255 / max, rounded), so a 5-bit white is 255, not 248. A profile
// embedded in a V5 header becomes the picture's colour space.
//
// Damaged: a pixel array shorter than the header says, a palette index past
// the palette, an RLE run below the last row or RLE data without its end.
// An RLE run past its row's end (odd widths padded to even ones) shows the
// pixels up to the end. Valid
// variants not read here (embedded JPEG or PNG, OS/2 Huffman and RLE24, CMYK,
// 64 bits a pixel) are Unsupported.
//
// The limit is checked from the header before any pixel is decoded.
class BmpDecoder : public PictureDecoder {
public:
    bool recognises(QByteArrayView head) const override;
    DecodedPicture decode(const QByteArray &bytes, const DecodeRequest &request) const override;
};
