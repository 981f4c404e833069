#pragma once

#include "decoders/decoded_picture.h"

#include <QByteArray>

// Decodes a BMP file held in memory into RGB32, or ARGB32 where it has an
// alpha channel or, compressed, may leave pixels unset: every picture starts
// transparent black. Channel masks of any width are rescaled to 0-255
// (v * 255 / max, rounded), so a 5-bit white is 255, not 248. A profile
// embedded in a V5 header becomes the picture's colour space.
//
// Damaged: a pixel array shorter than the header says, a palette index past
// the palette, an RLE run past its row or RLE data without its end. Valid
// variants not read here (embedded JPEG or PNG, OS/2 Huffman and RLE24, CMYK,
// 64 bits a pixel) are Unsupported.
class BmpDecoder {
public:
    // byteLimit: the largest picture accepted, at four bytes a pixel,
    // checked from the header before any pixel is decoded.
    static DecodedPicture decode(const QByteArray &file, qint64 byteLimit);
};
