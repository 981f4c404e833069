#pragma once

#include "decoders/picture_decoder.h"

#include <QImage>
#include <QPointF>
#include <QSize>

// High dynamic range pictures (BT.2100's PQ or HLG curve) brought to what an
// sRGB screen shows, since the face is 8-bit sRGB. The samples are taken to
// light (PQ: display light in nits; HLG: scene light through the BT.2100
// OOTF of a 1000-nit display, gamma 1.2), scaled so that BT.2408's
// reference white of 203 nits is sRGB white, and their luminance compressed
// with the extended Reinhard operator, L' = L (1 + L / W^2) / (1 + L), whose
// white point W is a 1000-nit peak (the mastering peak of most HDR
// photos): shadows and mid-tones keep their light, highlights roll off,
// 1000 nits and more are white. Each colour keeps its ratio of channels
// (the operator scales luminance), then goes from its primaries to sRGB's
// in linear light, is clipped to the sRGB gamut and encoded with the sRGB
// curve.
class HdrToneMap {
public:
    enum class Curve { Pq, Hlg };
    // CIE 1931 xy of the primaries and the white.
    struct Primaries {
        QPointF red, green, blue, white;
    };

    static constexpr double ReferenceWhiteNits = 203;
    static constexpr double PeakNits = 1000;

    // samples: rows of interleaved 16-bit RGB or RGBA (alpha) samples whose
    // values run to 2^bits - 1, stride samples apart. The result is RGB32, or
    // ARGB32 with alpha, in sRGB with no colour space set; null once the
    // request is cancelled (looked at every row) or the memory is not there.
    static QImage toSrgb(const quint16 *samples, qsizetype stride, QSize size, int bits, bool alpha, Curve curve,
                         const Primaries &primaries, const DecodeRequest &request);
};
