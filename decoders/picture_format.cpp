#include "decoders/picture_format.h"

#include "decoders/bmp_decoder.h"
#include "decoders/gif_decoder.h"
#include "decoders/heif_decoder.h"
#include "decoders/jpeg/jpeg_decoder.h"
#include "decoders/png_decoder.h"
#include "decoders/tiff_decoder.h"
#include "decoders/webp_decoder.h"

#include <array>

namespace {

struct FormatEntry {
    const PictureDecoder &decoder;
    std::initializer_list<const char *> extensions;
    std::initializer_list<const char *> mimeTypes;
};

const BmpDecoder Bmp;
const JpegDecoder Jpeg;
const GifDecoder Gif;
const PngDecoder Png;
const WebPDecoder WebP;
const TiffDecoder Tiff;
const HeifDecoder Heif(HeifDecoder::Brand::Heif);
const HeifDecoder Avif(HeifDecoder::Brand::Avif);

// One row a format, naming its decoder: a new format is one row here. The
// open dialog's patterns and the desktop entry's MimeType list come from
// here too.
const std::array<FormatEntry, 8> Formats = {{
    {Bmp, {"bmp", "dib"}, {"image/bmp"}},
    {Jpeg, {"jpg", "jpeg", "jpe", "jfif"}, {"image/jpeg"}},
    {Gif, {"gif"}, {"image/gif"}},
    {Png, {"png"}, {"image/png"}},
    {WebP, {"webp"}, {"image/webp"}},
    {Tiff, {"tif", "tiff"}, {"image/tiff"}},
    {Heif, {"heic", "heif"}, {"image/heif", "image/heic"}},
    {Avif, {"avif"}, {"image/avif"}},
}};

// One list of the table (extensions, media types) over every format, in order.
QStringList allOf(std::initializer_list<const char *> FormatEntry::*list)
{
    QStringList all;
    for (const FormatEntry &entry : Formats)
        for (const char *item : entry.*list)
            all << QLatin1String(item);
    return all;
}

}  // namespace

const PictureDecoder *PictureFormats::sniff(QByteArrayView head)
{
    for (const FormatEntry &entry : Formats)
        if (entry.decoder.recognises(head))
            return &entry.decoder;
    return nullptr;
}

QStringList PictureFormats::extensions() { return allOf(&FormatEntry::extensions); }

QStringList PictureFormats::mimeTypes() { return allOf(&FormatEntry::mimeTypes); }
