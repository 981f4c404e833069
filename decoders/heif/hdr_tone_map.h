#pragma once

#include "decoders/picture_decoder.h"

#include <QImage>
#include <QPointF>
#include <QSize>

// High dynamic range pictures (BT.2100's PQ or HLG curve) brought to what an
// sRGB screen shows, since the face is 8-bit sRGB. The samples are taken to
// display light in nits (PQ by its EOTF; HLG's scene light through the
// BT.2100 OOTF of a 1000-nit display, gamma 1.2), and their luminance
// mapped by the BT.2390 EETF from a 1000-nit master (the peak most HDR
// photos are graded to) to a 100-nit SDR display, whose white is sRGB
// white: up to the EETF's knee (28 nits) light is kept as it is,
// above it the rest of the range rolls off along the EETF's Hermite spline
// to white at 1000 nits; brighter is white. Each colour keeps its ratio of
// channels (the mapping scales luminance), then goes from its primaries to
// sRGB's in linear light, is clipped to the sRGB gamut and encoded with the
// sRGB curve.
class HdrToneMap {
public:
    enum class Curve { Pq, Hlg };
    // CIE 1931 xy of the primaries and the white.
    struct Primaries {
        QPointF red, green, blue, white;
    };

    static constexpr double MasterPeakNits = 1000;
    static constexpr double SdrWhiteNits = 100;

    // samples: rows of interleaved 16-bit RGB or RGBA (alpha) samples whose
    // values run to 2^bits - 1, stride samples apart. The result is RGB32, or
    // ARGB32 with alpha, in sRGB with no colour space set; null once the
    // request is cancelled (looked at every row) or the memory is not there.
    static QImage toSrgb(const quint16 *samples, qsizetype stride, QSize size, int bits, bool alpha, Curve curve,
                         const Primaries &primaries, const DecodeRequest &request);
};
