#pragma once

#include "decoders/picture_decoder.h"

// Decodes the first image of a GIF file held in memory, as a browser shows
// it, with a LZW decoder of our own (one that reads a code table that fills
// without a clear code, as some encoders write it): the picture has the logical screen's size. Where the
// image covers the whole screen it stays 8-bit indexed with its colour table
// and its transparent entry; where it does not, the picture is ARGB32 and the
// rest of the screen transparent.
//
// A file whose first image is incomplete is damaged; what follows a complete
// first image (more frames, the trailer) is not read.
//
// The limit is checked from the screen's size before any pixel is decoded;
// a cancel is seen between rows.
class GifDecoder : public PictureDecoder {
public:
    bool recognises(QByteArrayView head) const override;
    DecodedPicture decode(const QByteArray &bytes, const DecodeRequest &request) const override;
};
