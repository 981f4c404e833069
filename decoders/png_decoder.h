#pragma once

#include "decoders/picture_decoder.h"

// Reads a PNG file held in memory with libpng, row by row straight into the
// picture: Grayscale8 for grey without transparency, RGB32 for opaque
// colour, ARGB32 wherever there is alpha or a tRNS chunk. 16-bit samples are
// rounded to 8 bits as v * 255 / 65535, after a 16-bit tRNS key has been
// compared with them. An iCCP profile becomes the picture's colour space
// (gAMA, cHRM and sRGB are left alone, so an untagged picture stays as
// stored); an eXIf orientation is handed on in DecodedPicture::upright.
// Text chunks and every other chunk not needed for the pixels are skipped
// unread, never inflated.
//
// Damaged: anything libpng refuses, and a file cut anywhere before its IEND.
// Unsupported: a critical chunk this reader does not know. An animated PNG
// shows its default image.
class PngDecoder : public PictureDecoder {
public:
    bool recognises(QByteArrayView head) const override;
    // byteLimit counts the picture at four bytes a pixel, libpng's two row
    // buffers and the largest chunk it may hold at once (ChunkBytes).
    DecodedPicture decode(const QByteArray &bytes, const DecodeRequest &request) const override;

    // The largest ancillary chunk libpng is let allocate, inflated included
    // (an ICC profile), bytes.
    static constexpr qint64 ChunkBytes = qint64(8) << 20;
};
