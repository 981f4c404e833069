#pragma once

#include "decoders/picture_decoder.h"

// Decodes the primary image of a HEIF (HEIC) or AVIF file held in memory with
// libheif, its transformations (rotation, mirror, clean aperture) applied, as
// RGB32, or ARGB32 when it has alpha (an alpha item without an ispe box
// included). Its colour profile (ICC or nclx) is set as the picture's colour
// space and the loader converts to sRGB; a PQ or HLG picture comes tone
// mapped to sRGB already (HdrToneMap).
//
// Before libheif decodes anything, the file's items are read here and what
// the decode will cost is counted from what will be decoded (the grid's
// canvas and its tiles, each coded picture at the size its bitstream
// declares, the alpha item), libheif's own planes included: over the limit
// is TooLarge, and so are more than HeifItems::MaxItems items or
// HeifCost::MaxDecoderStarts coded pictures. Tiles decode on every hardware
// thread; a cancel is seen before each tile's data is read and every row
// after.
//
// A file that is cut or damaged is Corrupt; one whose codec or features
// libheif cannot decode here is Unsupported.
//
// Only the recognising is done here: the decode is the HEIF module's
// (HeifModule), opened on the first HEIF or AVIF file decoded, so that no
// program start pays for loading libheif and its codecs. Where the module
// cannot be opened, every such file is Unsupported: the file may be sound,
// and it is this installation that cannot read it.
class HeifDecoder : public PictureDecoder {
public:
    // The two formats are read alike; a file is told by the brands its ftyp
    // box names, AVIF's first, as an AVIF file may name HEIF's too.
    enum class Brand { Heif, Avif };
    // The largest thumbnail taken for an early look, pixels a side.
    static constexpr int LargestThumbnail = 1024;

    explicit HeifDecoder(Brand brand) : m_brand(brand) {}

    bool recognises(QByteArrayView head) const override;
    DecodedPicture decode(const QByteArray &bytes, const DecodeRequest &request) const override;
    // With the rest left unread only: the file's thumbnail, where it has
    // one, scaled to the part of the upright picture (a look, not the
    // picture's pixels); nothing otherwise, so that the loader decodes the
    // whole.
    std::optional<DecodedPart> decodePart(const QByteArray &bytes, const DecodeRequest &request, const PartFor &partFor,
                                          Rest rest) const override;

private:
    Brand m_brand;
};
