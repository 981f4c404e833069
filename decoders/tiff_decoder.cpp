#include "decoders/tiff_decoder.h"

#include "base/header_limit.h"
#include "base/image_memory.h"
#include "decoders/exif_orientation.h"
#include "decoders/tiff_file.h"
#include "decoders/tiff_rows.h"
#include "decoders/tiff_samples.h"

#include <QColorSpace>
#include <algorithm>

namespace {

using Outcome = DecodedPicture::Outcome;

template <typename Value>
Value fieldOf(TIFF *tiff, ttag_t tag)
{
    Value value = 0;
    TIFFGetFieldDefaulted(tiff, tag, &value);
    return value;
}

qint64 bytesOf(QSize size, QImage::Format format)
{
    return qint64(size.width()) * size.height() * (format == QImage::Format_Grayscale8 ? 1 : 4);
}

// Samples of unsigned integers; or of L*a*b*, whose a* and b* are signed,
// or of LogLuv, which libtiff's codec turns to 8-bit RGB, both converted by
// libtiff.
bool samplesRead(TIFF *tiff)
{
    const auto format = fieldOf<uint16_t>(tiff, TIFFTAG_SAMPLEFORMAT);
    const auto photometric = fieldOf<uint16_t>(tiff, TIFFTAG_PHOTOMETRIC);
    return format == SAMPLEFORMAT_UINT || (photometric == PHOTOMETRIC_CIELAB && format == SAMPLEFORMAT_INT) ||
           photometric == PHOTOMETRIC_LOGLUV || photometric == PHOTOMETRIC_LOGL;
}

// libtiff shows L*a*b* on an sRGB screen without adapting its reference
// white (D50 unless the file names another) to the screen's D65, so white
// came out yellow. Taken relative to D65 it stays white: an adaptation by
// scaling XYZ.
void adaptLabToScreen(TIFF *tiff)
{
    if (fieldOf<uint16_t>(tiff, TIFFTAG_PHOTOMETRIC) != PHOTOMETRIC_CIELAB)
        return;
    float d65[] = {0.3127f, 0.3290f};
    TIFFSetField(tiff, TIFFTAG_WHITEPOINT, d65);
}

// The layouts TiffSamples knows, a row at a time.
DecodedPicture readRows(const QByteArray &bytes, TIFF *tiff, TiffSamples &samples, QSize size,
                        const DecodeRequest &request)
{
    TiffRows rows(bytes, tiff, samples, request.byteLimit - bytesOf(size, samples.format()));
    if (!rows.fits())
        return {{}, Outcome::TooLarge};
    QImage image = ImageMemory::allocate(size, samples.format());
    if (image.isNull())
        return {{}, Outcome::TooLarge};
    ImageMemory::Prefault prefault(image);
    for (int y = 0; y < size.height(); ++y) {
        const std::vector<const uchar *> &planes = rows.row(y, request);
        if (planes.empty())
            return {{}, rows.overLimit() ? Outcome::TooLarge : Outcome::Corrupt};
        samples.convert(planes, size.width(), image.scanLine(y));
        prefault.filled(y + 1);
    }
    return {std::move(image), Outcome::Decoded};
}

struct RgbaImage : TIFFRGBAImage {
    RgbaImage() : TIFFRGBAImage() {}
    ~RgbaImage() { TIFFRGBAImageEnd(this); }
};

// libtiff's packed pixels, red in the low byte and alpha premultiplied, as
// the picture's, in place; a colour stored above its alpha is clipped to it.
void fromPacked(uchar *row, qsizetype count)
{
    auto *pixels = reinterpret_cast<uint32_t *>(row);
    for (qsizetype x = 0; x < count; ++x) {
        const uint32_t p = pixels[x];
        const int a = int(TIFFGetA(p));
        pixels[x] =
            qRgba(std::min(int(TIFFGetR(p)), a), std::min(int(TIFFGetG(p)), a), std::min(int(TIFFGetB(p)), a), a);
    }
}

// The other colour kinds, through libtiff's own conversion to RGBA: a strip,
// or a row of tiles, at a time, straight into the picture.
DecodedPicture readRgba(const QByteArray &bytes, TIFF *tiff, QSize size, const DecodeRequest &request)
{
    char message[1024];
    if (!TIFFRGBAImageOK(tiff, message))
        return {{}, Outcome::Unsupported};
    const bool tiled = TIFFIsTiled(tiff);
    // libtiff decodes a strip or a tile whole, into memory of its own.
    const qint64 pictureBytes = bytesOf(size, QImage::Format_ARGB32_Premultiplied);
    const qint64 spare = request.byteLimit - pictureBytes;
    if (qint64(tiled ? TIFFTileSize64(tiff) : TIFFStripSize64(tiff)) >= spare)
        return {{}, Outcome::TooLarge};
    const TiffFile file(bytes, spare);
    if (file.handle())
        adaptLabToScreen(file.handle());
    RgbaImage rgba;
    if (!file.handle() || !TIFFRGBAImageBegin(&rgba, file.handle(), 1, message))
        return {{}, file.overLimit() ? Outcome::TooLarge : Outcome::Corrupt};
    rgba.req_orientation = rgba.orientation;  // as stored: the turn is left to upright
    QImage image = ImageMemory::allocate(size, rgba.alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull())
        return {{}, Outcome::TooLarge};
    const int band = int(std::clamp<uint32_t>(
        fieldOf<uint32_t>(tiff, tiled ? TIFFTAG_TILELENGTH : TIFFTAG_ROWSPERSTRIP), 1, uint32_t(size.height())));
    ImageMemory::Prefault prefault(image);
    for (int y = 0; y < size.height(); y += band) {
        if (request.isCancelled())
            return {{}, Outcome::Corrupt};
        const int rows = std::min(band, size.height() - y);
        rgba.row_offset = y;
        auto *into = reinterpret_cast<uint32_t *>(image.scanLine(y));
        if (!TIFFRGBAImageGet(&rgba, into, uint32_t(size.width()), uint32_t(rows)) || file.failed())
            return {{}, file.overLimit() ? Outcome::TooLarge : Outcome::Corrupt};
        fromPacked(image.scanLine(y), qsizetype(rows) * size.width());
        prefault.filled(y + rows);
    }
    return {std::move(image), Outcome::Decoded};
}

// The embedded ICC profile; a CMYK picture's describes inks, not the RGB
// made of them here.
QColorSpace colourSpaceOf(TIFF *tiff)
{
    uint32_t length = 0;
    const void *profile = nullptr;
    if (fieldOf<uint16_t>(tiff, TIFFTAG_PHOTOMETRIC) == PHOTOMETRIC_SEPARATED ||
        !TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &length, &profile) || !profile)
        return {};
    return QColorSpace::fromIccProfile(QByteArray::fromRawData(static_cast<const char *>(profile), length));
}

}  // namespace

bool TiffDecoder::recognises(QByteArrayView head) const
{
    for (const char *signature : {"II*\0", "MM\0*", "II+\0", "MM\0+"})
        if (head.startsWith(QByteArrayView(signature, 4)))
            return true;
    return false;
}

DecodedPicture TiffDecoder::decode(const QByteArray &bytes, const DecodeRequest &request) const
{
    const TiffFile probe(bytes, request.byteLimit);
    TIFF *tiff = probe.handle();
    if (!tiff)
        return {{}, probe.overLimit() ? Outcome::TooLarge : Outcome::Corrupt};
    const auto width = fieldOf<uint32_t>(tiff, TIFFTAG_IMAGEWIDTH);
    const auto height = fieldOf<uint32_t>(tiff, TIFFTAG_IMAGELENGTH);
    if (width == 0 || height == 0)
        return {{}, Outcome::Corrupt};
    if (!headerLimit::fits(width, height, request.byteLimit))
        return {{}, Outcome::TooLarge};
    if (!TIFFIsCODECConfigured(fieldOf<uint16_t>(tiff, TIFFTAG_COMPRESSION)) || !samplesRead(tiff))
        return {{}, Outcome::Unsupported};

    const QSize size{int(width), int(height)};
    std::optional<TiffSamples> samples = TiffSamples::read(tiff);
    DecodedPicture decoded =
        samples ? readRows(bytes, tiff, *samples, size, request) : readRgba(bytes, tiff, size, request);
    if (decoded.outcome == Outcome::Decoded) {
        decoded.image.setColorSpace(colourSpaceOf(tiff));
        decoded.upright = ExifOrientation::fromValue(fieldOf<uint16_t>(tiff, TIFFTAG_ORIENTATION));
    }
    return decoded;
}
