#pragma once

#include "decoders/picture_decoder.h"

// Reads a WebP file held in memory with libwebp, lossy or lossless, still
// or animated, straight into the picture: RGB32 where it is opaque, ARGB32
// where it has alpha. An animation shows its first frame as a browser first
// shows it, placed on a transparent canvas of the file's size. An ICCP
// chunk becomes the picture's colour space; an EXIF orientation is handed
// on in DecodedPicture::upright.
//
// The data goes to libwebp's incremental decoder a piece at a time, the
// cancel looked at between pieces: a few rows of lossy data, a 32nd of a
// lossless picture (whose decoder steps back to the last 16 rows it
// finished when a piece ends).
//
// Damaged: anything libwebp refuses, a file cut anywhere before the end its
// RIFF header gives. Unsupported: what libwebp calls a feature it lacks.
class WebPDecoder : public PictureDecoder {
public:
    bool recognises(QByteArrayView head) const override;
    // byteLimit counts the canvas at four bytes a pixel and, at most, what
    // libwebp allocates for the first frame: a few hundred bytes a column
    // for its rows of macroblocks or of lossless pixels; for lossless data
    // (a lossless picture, or the alpha of a lossy one) three sub-images at
    // a 16th of the pixels, four bytes each (predictors, colour transforms,
    // entropy codes); for a lossy frame's alpha a byte a pixel.
    DecodedPicture decode(const QByteArray &bytes, const DecodeRequest &request) const override;
};
