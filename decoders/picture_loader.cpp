#include "decoders/picture_loader.h"

#include "base/picture_file.h"
#include "decoders/picture_format.h"
#include "render/picture_turn.h"

#include <QColorSpace>

namespace {

constexpr qint64 LimitBytes = qint64(PictureLoader::AllocationLimitMb) * 1024 * 1024;

PictureLoadResult refused(Failure::Kind kind, const QString &name) { return {QImage(), {kind, name, 0}}; }

PictureLoadResult fromDecoder(DecodedPicture decoded, const QString &name)
{
    switch (decoded.outcome) {
    case DecodedPicture::Outcome::Decoded: return {std::move(decoded.image), {}};
    case DecodedPicture::Outcome::Unsupported: return refused(Failure::Kind::NotSupported, name);
    case DecodedPicture::Outcome::TooLarge: return refused(Failure::Kind::PictureTooLarge, name);
    case DecodedPicture::Outcome::Corrupt: break;
    }
    return refused(Failure::Kind::Damaged, name);
}

// The turn the decoder left to do; the memory for it may not be there.
DecodedPicture upright(DecodedPicture decoded)
{
    if (decoded.upright == QImageIOHandler::TransformationNone || decoded.image.isNull())
        return decoded;
    QImage turned = PictureTurn::upright(decoded.image, decoded.upright);
    if (turned.isNull())
        return {{}, DecodedPicture::Outcome::TooLarge};
    return {std::move(turned), decoded.outcome};
}

// A picture with a colour profile is shown and saved in sRGB, converted once
// here; sRGB and untagged pictures keep their bytes.
PictureLoadResult inSrgb(PictureLoadResult result)
{
    const QColorSpace space = result.image.colorSpace();
    if (result.ok() && space.isValid() && space != QColorSpace(QColorSpace::SRgb))
        result.image.convertToColorSpace(QColorSpace::SRgb);
    return result;
}

PictureLoadResult decodeWhole(const QByteArray &bytes, const QString &name, const std::atomic_bool *cancelled)
{
    if (bytes.isEmpty())
        return refused(Failure::Kind::EmptyFile, name);
    const PictureDecoder *decoder = PictureFormats::sniff(bytes);
    if (!decoder)
        return refused(Failure::Kind::NotSupported, name);
    return fromDecoder(upright(decoder->decode(bytes, {LimitBytes, cancelled})), name);
}

// Only the part, where the format's decoder can decode one; nothing where
// it cannot.
std::optional<PicturePartResult> partOnly(const QByteArray &bytes, const QString &name,
                                          const PictureDecoder::PartFor &partFor, PictureDecoder::Rest rest)
{
    const PictureDecoder *decoder = PictureFormats::sniff(bytes);
    std::optional<DecodedPart> part =
        decoder ? decoder->decodePart(bytes, {LimitBytes, nullptr}, partFor, rest) : std::nullopt;
    if (!part)
        return std::nullopt;
    // The colour conversion is pixel by pixel: the part's is that part of
    // the whole picture's.
    const PictureLoadResult decoded = inSrgb(fromDecoder(std::move(part->picture), name));
    return PicturePartResult{PictureLevels(decoded.image, part->origin, part->size), decoded.failure};
}

}  // namespace

PictureLoadResult PictureLoader::decode(const QByteArray &bytes, const QString &name, const std::atomic_bool *cancelled)
{
    return inSrgb(decodeWhole(bytes, name, cancelled));
}

PictureLoadResult PictureLoader::load(const QString &path)
{
    PictureFile::Read file = PictureFile::read(path);
    if (file.failure)
        return {QImage(), file.failure};
    return decode(file.bytes, path);
}

PicturePartResult PictureLoader::decodePart(const QByteArray &bytes, const QString &name,
                                            const PictureDecoder::PartFor &partFor, PictureDecoder::Rest rest)
{
    if (std::optional<PicturePartResult> part = partOnly(bytes, name, partFor, rest))
        return std::move(*part);
    const PictureLoadResult whole = decode(bytes, name);
    return {PictureLevels(whole.image), whole.failure};
}

PictureRead PictureLoader::read(const QString &path, const PictureDecoder::PartFor &earlyPart)
{
    PictureFile::Read file = PictureFile::read(path);
    if (file.failure)
        return {{}, file.failure, {}};
    PictureLevels early;
    const std::optional<PicturePartResult> part = partOnly(file.bytes, path, earlyPart, PictureDecoder::Rest::Left);
    if (part && part->ok() && !part->picture.picture().isNull())
        early = part->picture;
    return {std::move(file.bytes), {}, early};
}
