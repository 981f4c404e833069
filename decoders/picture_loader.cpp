#include "decoders/picture_loader.h"

#include "decoders/bmp_decoder.h"
#include "decoders/exif_orientation.h"
#include "decoders/gif_decoder.h"
#include "base/header_limit.h"
#include "decoders/heif_decoder.h"
#include "decoders/jpeg/jpeg_colour_profile.h"
#include "decoders/jpeg/jpeg_decoder.h"
#include "base/picture_file.h"
#include "decoders/picture_format.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QtEndian>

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

PictureLoadResult fromJpeg(JpegDecoder::Result decoded, const QByteArray &bytes, const QString &name)
{
    if (decoded.outcome == JpegDecoder::Outcome::Decoded)
        decoded.image.setColorSpace(JpegColourProfile::read(bytes));
    return fromDecoder({std::move(decoded.image), decoded.outcome}, name);
}

PictureLoadResult decodeJpeg(const QByteArray &bytes, const QString &name, const std::atomic_bool *cancelled)
{
    return fromJpeg(JpegDecoder::decode(bytes, ExifOrientation::read(bytes), LimitBytes, cancelled), bytes, name);
}

// Qt's PNG reader makes a colour space of gAMA and cHRM chunks too; only an
// embedded ICC profile is converted, as in every other format.
bool pngHasIccProfile(QByteArrayView png)
{
    // The signature, then chunks: length, type, data, CRC; iCCP comes
    // before the first IDAT.
    for (qsizetype at = 8; at + 8 <= png.size();) {
        const QByteArrayView type = png.sliced(at + 4, 4);
        if (type == "iCCP")
            return true;
        if (type == "IDAT")
            return false;
        at += 12 + qsizetype(qFromBigEndian<quint32>(png.data() + at));
    }
    return false;
}

PictureLoadResult decodeWithQt(const QByteArray &bytes, const QByteArray &qtReader, const QString &name)
{
    QImageReader::setAllocationLimit(PictureLoader::AllocationLimitMb);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Over a buffer Qt's readers see no file name, so photo@2x.jpg keeps a
    // pixel ratio of 1: the workspace counts the picture's own pixels.
    QImageReader reader(&buffer, qtReader);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(true);
    const QSize claimed = reader.size();
    if (claimed.isValid() && !headerLimit::fits(claimed.width(), claimed.height()))
        return refused(Failure::Kind::PictureTooLarge, name);
    QImage image = reader.read();
    // A reader may hand back a picture and still report an error.
    if (!image.isNull() && reader.error() == QImageReader::UnknownError) {
        if (qtReader == "png" && !pngHasIccProfile(bytes))
            image.setColorSpace(QColorSpace());
        return {std::move(image), {}};
    }
    if (reader.error() == QImageReader::UnsupportedFormatError)
        return refused(Failure::Kind::NotSupported, name);  // no reader for it here
    // Qt's own limit refuses at about four bytes a pixel; only the wording
    // depends on it.
    const bool tooLarge = claimed.isValid() && !headerLimit::fits(claimed.width(), claimed.height(), LimitBytes);
    return refused(tooLarge ? Failure::Kind::PictureTooLarge : Failure::Kind::Damaged, name);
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

PictureLoadResult decodeFormat(PictureFormat format, const QByteArray &bytes, const QString &name,
                               const std::atomic_bool *cancelled)
{
    if (bytes.isEmpty())
        return refused(Failure::Kind::EmptyFile, name);
    if (format == PictureFormat::Unsupported)
        return refused(Failure::Kind::NotSupported, name);

    if (format == PictureFormat::Jpeg)
        return decodeJpeg(bytes, name, cancelled);
    if (format == PictureFormat::Bmp)
        return fromDecoder(BmpDecoder::decode(bytes, LimitBytes), name);
    if (format == PictureFormat::Gif)
        return fromDecoder(GifDecoder::decode(bytes, LimitBytes), name);
    if (format == PictureFormat::Heif || format == PictureFormat::Avif)
        return fromDecoder(HeifDecoder::decode(bytes, LimitBytes), name);
    return decodeWithQt(bytes, PictureFormats::qtReader(format), name);
}

}  // namespace

PictureLoadResult PictureLoader::decode(const QByteArray &bytes, const QString &name, const std::atomic_bool *cancelled)
{
    return inSrgb(decodeFormat(PictureFormats::sniff(bytes), bytes, name, cancelled));
}

PictureLoadResult PictureLoader::load(const QString &path)
{
    PictureFile::Read file = PictureFile::read(path);
    if (file.failure)
        return {QImage(), file.failure};
    return decode(file.bytes, path);
}

PicturePartResult PictureLoader::decodePart(const QByteArray &bytes, const QString &name,
                                            const JpegDecoder::PartFor &partFor, JpegDecoder::Rest rest)
{
    if (PictureFormats::sniff(bytes) != PictureFormat::Jpeg) {
        const PictureLoadResult whole = decode(bytes, name);
        return {PictureLevels(whole.image), whole.failure};
    }
    const JpegDecoder::Result part =
        JpegDecoder::decodePart(bytes, ExifOrientation::read(bytes), LimitBytes, partFor, rest);
    const QPoint origin = part.origin;
    const QSize size = part.size;
    // The colour conversion is pixel by pixel: the part's is that part of
    // the whole picture's.
    const PictureLoadResult decoded = inSrgb(fromJpeg(part, bytes, name));
    return {PictureLevels(decoded.image, origin, size), decoded.failure};
}

PictureRead PictureLoader::read(const QString &path, const JpegDecoder::PartFor &earlyPart)
{
    PictureFile::Read file = PictureFile::read(path);
    if (file.failure)
        return {{}, file.failure, {}};
    PictureLevels early;
    if (PictureFormats::sniff(file.bytes) == PictureFormat::Jpeg) {
        const PicturePartResult part = decodePart(file.bytes, path, earlyPart, JpegDecoder::Rest::Left);
        if (part.ok() && !part.picture.picture().isNull())
            early = part.picture;
    }
    return {std::move(file.bytes), {}, early};
}
