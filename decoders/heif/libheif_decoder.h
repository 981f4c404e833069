#pragma once

#include "decoders/picture_decoder.h"

// The decode of HEIF and AVIF files that HeifDecoder describes, with
// libheif and an HEVC plugin of our own. It is built into the HEIF module,
// with everything else here that needs libheif or its codecs, and reached
// only through HeifModule: the programs link none of them.
class LibheifDecoder : public PictureDecoder {
public:
    // Any file libheif reads (HEIF and AVIF alike).
    bool recognises(QByteArrayView head) const override;
    DecodedPicture decode(const QByteArray &bytes, const DecodeRequest &request) const override;
    std::optional<DecodedPart> decodePart(const QByteArray &bytes, const DecodeRequest &request, const PartFor &partFor,
                                          Rest rest) const override;
};
