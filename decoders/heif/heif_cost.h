#pragma once

#include "decoders/heif/heif_items.h"

#include <QSize>

// What libheif 1.15 will spend decoding an item, counted from the file's
// items before it starts. libheif decodes each coded picture (a tile, or
// the item itself) into planes, converts it to planar RGB, pastes tiles
// into a grid canvas of that kind and only then makes the interleaved
// picture; none of that is bounded by the item's ispe box, which is what
// its own size check reads.
class HeifCost {
public:
    // libheif starts a decoder for each coded picture, however small: 3 to
    // 6 ms of a core for HEVC, three times that for AV1 (whose decoders also
    // start threads of their own and take 8 MB each), so an AV1 start
    // counts AV1Start. The largest grid the byte limit lets through, about
    // 120 megapixels in 512-pixel tiles, with its alpha, takes under 1000.
    static constexpr int MaxDecoderStarts = 1024;
    static constexpr int AV1Start = 4;

    QSize size;  // the item as decoded, before its transformations
    qint64 bytes = 0;  // libheif's peak memory for it, its planar result included
    qint64 decoderStarts = 0;
    int sampleBytes = 1;  // 2 past 8 bits a sample
    // The items do not make a picture: a tile outside its grid, a grid its
    // tiles do not cover, a derivation that loops.
    bool damaged = false;
    // An item of a kind libheif 1.15 does not decode (uncompressed, JPEG
    // or others): it is neither coded HEVC or AV1 nor a grid, identity or
    // overlay of such.
    bool unsupported = false;

    // The cost of item id, with threads coded pictures decoded at once.
    static HeifCost of(const HeifItems &items, quint32 id, int threads);
};
