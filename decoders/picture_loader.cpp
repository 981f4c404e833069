/*
 * Turns a file's bytes into an upright picture in sRGB, or into a Failure. The content picks the
 * decoder; a whole decode, at level 0 or a reduced one, then passes through one chain: the
 * decoder, the turn it left over, its outcome mapped to a Failure, the colour conversion. A
 * decoded part skips the turn, as it comes upright. Levels are gathered as a list of sources whose
 * index is the level. The byte limit holds for each decode by itself, not for the sum of those
 * running together.
 */
#include "decoders/picture_loader.h"

#include "base/picture_file.h"
#include "decoders/picture_format.h"
#include "render/picture_turn.h"

#include <QColorSpace>
#include <algorithm>
#include <thread>
#include <vector>

namespace {

constexpr qint64 LimitBytes = qint64(PictureLoader::AllocationLimitMb) * 1024 * 1024;

PictureLoadResult refused(Failure::Kind kind, const QString &name) { return {QImage(), {kind, name, 0}}; }

// PngDecoder can return Corrupt for a cancelled decode as well, so to a caller that has set its
// flag, Damaged does not prove a bad file.
PictureLoadResult fromDecoder(DecodedPicture decoded, const QString &name)
{
    switch (decoded.outcome) {
    case DecodedPicture::Outcome::Decoded: return {std::move(decoded.image), {}};
    case DecodedPicture::Outcome::Unsupported: return refused(Failure::Kind::NotSupported, name);
    case DecodedPicture::Outcome::DecoderMissing: return refused(Failure::Kind::DecoderMissing, name);
    case DecodedPicture::Outcome::TooLarge: return refused(Failure::Kind::PictureTooLarge, name);
    case DecodedPicture::Outcome::Corrupt: break;
    }
    return refused(Failure::Kind::Damaged, name);
}

// The turn the decoder left to do; the memory for it may not be there.
DecodedPicture upright(DecodedPicture decoded)
{
    // A null image goes through untouched, so that the decoder's own outcome reaches fromDecoder()
    // and is not replaced by TooLarge.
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

// The smaller of what the decoder can halve and what the picture's size allows: 3 and 2 give 2.
// Both partOnly() and withReducedLevels() size their sources by it.
int levelsOf(const PictureDecoder &decoder, QByteArrayView bytes, QSize uprightSize)
{
    return std::min(decoder.reducedLevels(bytes), PictureLevels::deepestLevel(uprightSize));
}

// The decoder for bytes, or why there is none.
const PictureDecoder *decoderFor(const QByteArray &bytes, const QString &name, PictureLoadResult &refusal)
{
    const PictureDecoder *decoder = bytes.isEmpty() ? nullptr : PictureFormats::sniff(bytes);
    if (!decoder)
        refusal = refused(bytes.isEmpty() ? Failure::Kind::EmptyFile : Failure::Kind::NotSupported, name);
    return decoder;
}

PictureLoadResult decodeAt(const PictureDecoder &decoder, const QByteArray &bytes, const QString &name, int level,
                           const std::atomic_bool *cancelled)
{
    // The turn comes before fromDecoder() because running out of memory there is reported as an
    // outcome, which fromDecoder() then makes into a Failure.
    return inSrgb(fromDecoder(upright(decoder.decode(bytes, {LimitBytes, cancelled, level})), name));
}

// Only the part, where the format's decoder can decode one; nothing where
// it cannot.
std::optional<PictureLevelsResult> partOnly(const QByteArray &bytes, const QString &name,
                                            const PictureDecoder::PartFor &partFor, PictureDecoder::Rest rest)
{
    // No reason is given when there is no decoder: decodePart() falls back on decode(), which
    // sniffs again and names it.
    const PictureDecoder *decoder = PictureFormats::sniff(bytes);
    if (!decoder)
        return std::nullopt;
    // No deeper a level than the picture has.
    const auto levelPart = [&partFor, &bytes, decoder](QSize size) {
        LevelPart asked = partFor(size);
        // Keeps the level inside sources below: with 5 asked for, 3 halvings by the decoder and a
        // deepest level of 2, level 2 is decoded.
        asked.level = std::min(asked.level, levelsOf(*decoder, bytes, size));
        return asked;
    };
    std::optional<DecodedPart> part = decoder->decodePart(bytes, {LimitBytes, nullptr}, levelPart, rest);
    if (!part)
        return std::nullopt;
    // The colour conversion is pixel by pixel: the part's is that part of
    // the whole level's.
    const PictureLoadResult decoded = inSrgb(fromDecoder(std::move(part->picture), name));
    std::vector<PictureLevels::Source> sources(size_t(levelsOf(*decoder, bytes, part->size) + 1));
    // Only the part's level gets pixels: for level 1 of a picture with 2 reduced levels, sources
    // has 3 entries, and 0 and 2 keep a default Source.
    sources[size_t(part->level)] = {decoded.image, part->origin};
    // A part that failed still comes back as a result with its failure, so decodePart() returns
    // that and does not go on to decode the whole.
    return PictureLevelsResult{PictureLevels(part->size, std::move(sources)), decoded.failure};
}

}  // namespace

PictureLoadResult PictureLoader::decode(const QByteArray &bytes, const QString &name, const std::atomic_bool *cancelled)
{
    PictureLoadResult refusal;
    const PictureDecoder *decoder = decoderFor(bytes, name, refusal);
    return decoder ? decodeAt(*decoder, bytes, name, 0, cancelled) : refusal;
}

int PictureLoader::reducedLevels(const QByteArray &bytes, QSize uprightSize)
{
    const PictureDecoder *decoder = PictureFormats::sniff(bytes);
    return decoder ? levelsOf(*decoder, bytes, uprightSize) : 0;
}

PictureLevelsResult PictureLoader::withReducedLevels(const QByteArray &bytes, const QString &name,
                                                     const PictureLevels &held, const std::atomic_bool *cancelled)
{
    PictureLoadResult refusal;
    const PictureDecoder *decoder = decoderFor(bytes, name, refusal);
    if (!decoder)
        return {{}, refusal.failure};
    const int depth = levelsOf(*decoder, bytes, held.size());
    // Sized before the first thread starts and not resized after, so each thread writes its own
    // element without a lock; element 0 stays unused.
    std::vector<PictureLoadResult> levels(size_t(depth) + 1);
    std::vector<std::thread> threads;
    // With depth 3 and only level 1 of these held whole, threads decode 2 and 3. The depth is
    // compared first, so isWhole() is asked only about levels that held has.
    for (int n = 1; n <= depth; ++n)
        if (n > held.depth() || !held.isWhole(n))
            threads.emplace_back([&, n] { levels[size_t(n)] = decodeAt(*decoder, bytes, name, n, cancelled); });
    // Every thread is joined before the returns below, as the threads refer to locals of this
    // call.
    for (std::thread &thread : threads)
        thread.join();
    std::vector<PictureLevels::Source> sources{held.source(0)};
    for (int n = 1; n <= depth; ++n) {
        if (n <= held.depth() && held.isWhole(n)) {
            sources.push_back(held.source(n));
            continue;
        }
        // One failed level drops all the sources; of several failures the lowest level's is
        // returned.
        if (!levels[size_t(n)].ok())
            return {{}, levels[size_t(n)].failure};
        sources.push_back({levels[size_t(n)].image, {}});
    }
    return {PictureLevels(held.size(), std::move(sources)), {}};
}

PictureLevelsResult PictureLoader::decodeLevels(const QByteArray &bytes, const QString &name,
                                                const std::atomic_bool *cancelled)
{
    const PictureLoadResult whole = decode(bytes, name, cancelled);
    if (!whole.ok())
        return {{}, whole.failure};
    return withReducedLevels(bytes, name, whole.image, cancelled);
}

PictureLoadResult PictureLoader::load(const QString &path)
{
    PictureFile::Read file = PictureFile::read(path);
    if (file.failure)
        return {QImage(), file.failure};
    return decode(file.bytes, path);
}

PictureLevelsResult PictureLoader::decodePart(const QByteArray &bytes, const QString &name,
                                              const PictureDecoder::PartFor &partFor, PictureDecoder::Rest rest)
{
    if (std::optional<PictureLevelsResult> part = partOnly(bytes, name, partFor, rest))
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
    const std::optional<PictureLevelsResult> part = partOnly(file.bytes, path, earlyPart, PictureDecoder::Rest::Left);
    // A failed early part is dropped and not reported: the bytes are still handed on, and decoding
    // them whole gives the verdict.
    if (part && part->ok() && !part->picture.isNull())
        early = part->picture;
    return {std::move(file.bytes), {}, early};
}
