/*
 * Tells HEIF from AVIF by the ftyp brands in a file's first bytes, and passes each decode on to
 * the decoder that HeifModule supplies.
 */
#include "decoders/heif_decoder.h"

#include "decoders/heif_module.h"

#include <QtEndian>
#include <algorithm>

namespace {

// The four bytes at offset, or nothing where the head is shorter.
QByteArrayView fourAt(QByteArrayView head, qsizetype offset)
{
    return offset + 4 <= head.size() ? head.sliced(offset, 4) : QByteArrayView();
}

// ISO base media files begin with an ftyp box: its size, "ftyp", the major
// brand, a version, then compatible brands.
std::optional<HeifDecoder::Brand> isoBrand(QByteArrayView head)
{
    // Sixteen bytes reach past the version, so the size read below lies within the head.
    if (head.size() < 16 || fourAt(head, 4) != "ftyp")
        return std::nullopt;
    const qsizetype boxSize = std::min<qsizetype>(qFromBigEndian<quint32>(head.data()), head.size());
    bool heif = false;
    // The step of 8 from the major brand skips the version: a 24-byte box is read at 8, 16 and 20.
    // A declared size under 12 yields no brand.
    for (qsizetype at = 8; at + 4 <= boxSize; at += at == 8 ? 8 : 4) {
        const QByteArrayView brand = fourAt(head, at);
        if (brand == "avif" || brand == "avis")
            return HeifDecoder::Brand::Avif;
        heif = heif || brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis" || brand == "hevc" ||
               brand == "hevx" || brand == "mif1" || brand == "msf1";
    }
    return heif ? std::optional(HeifDecoder::Brand::Heif) : std::nullopt;
}

}  // namespace

// An empty optional equals no brand, so other files are refused under either one.
bool HeifDecoder::recognises(QByteArrayView head) const { return isoBrand(head) == m_brand; }

DecodedPicture HeifDecoder::decode(const QByteArray &bytes, const DecodeRequest &request) const
{
    const PictureDecoder *module = HeifModule::installed().decoder();
    return module ? module->decode(bytes, request) : DecodedPicture{{}, DecodedPicture::Outcome::DecoderMissing};
}

std::optional<DecodedPart> HeifDecoder::decodePart(const QByteArray &bytes, const DecodeRequest &request,
                                                   const PartFor &partFor, Rest rest) const
{
    const PictureDecoder *module = HeifModule::installed().decoder();
    // Without a module the answer is nothing, leaving decode() to report DecoderMissing.
    return module ? module->decodePart(bytes, request, partFor, rest) : std::nullopt;
}
