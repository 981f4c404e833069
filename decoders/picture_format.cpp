#include "decoders/picture_format.h"

#include <QtEndian>
#include <array>

namespace {

struct FormatEntry {
    PictureFormat format;
    const char *qtReader;
    std::initializer_list<const char *> extensions;
    std::initializer_list<const char *> mimeTypes;
};

// One row a format: a new format is added here and in sniff(). The open
// dialog's patterns and the desktop entry's MimeType list come from here.
const std::array<FormatEntry, 8> Formats = {{
    {PictureFormat::Bmp, "", {"bmp", "dib"}, {"image/bmp"}},
    {PictureFormat::Jpeg, "", {"jpg", "jpeg", "jpe", "jfif"}, {"image/jpeg"}},
    {PictureFormat::Gif, "", {"gif"}, {"image/gif"}},
    {PictureFormat::Png, "png", {"png"}, {"image/png"}},
    {PictureFormat::WebP, "webp", {"webp"}, {"image/webp"}},
    {PictureFormat::Tiff, "tiff", {"tif", "tiff"}, {"image/tiff"}},
    {PictureFormat::Heif, "", {"heic", "heif"}, {"image/heif", "image/heic"}},
    {PictureFormat::Avif, "", {"avif"}, {"image/avif"}},
}};

bool startsWith(QByteArrayView head, QByteArrayView signature) { return head.startsWith(signature); }

// The four bytes at offset, or nothing where the head is shorter.
QByteArrayView fourAt(QByteArrayView head, qsizetype offset)
{
    return offset + 4 <= head.size() ? head.sliced(offset, 4) : QByteArrayView();
}

// ISO base media files (HEIF, AVIF) begin with an ftyp box: its size, "ftyp",
// the major brand, a version, then compatible brands. AVIF is told first, as
// an AVIF file may also name the general HEIF brands.
PictureFormat isoBrand(QByteArrayView head)
{
    if (head.size() < 16 || fourAt(head, 4) != "ftyp")
        return PictureFormat::Unsupported;
    const qsizetype boxSize = std::min<qsizetype>(qFromBigEndian<quint32>(head.data()), head.size());
    bool heif = false;
    for (qsizetype at = 8; at + 4 <= boxSize; at += at == 8 ? 8 : 4) {
        const QByteArrayView brand = fourAt(head, at);
        if (brand == "avif" || brand == "avis")
            return PictureFormat::Avif;
        heif = heif || brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis" || brand == "hevc" ||
               brand == "hevx" || brand == "mif1" || brand == "msf1";
    }
    return heif ? PictureFormat::Heif : PictureFormat::Unsupported;
}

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

PictureFormat PictureFormats::sniff(QByteArrayView head)
{
    if (startsWith(head, "BM"))
        return PictureFormat::Bmp;
    if (startsWith(head, "\xFF\xD8\xFF"))
        return PictureFormat::Jpeg;
    if (startsWith(head, "GIF87a") || startsWith(head, "GIF89a"))
        return PictureFormat::Gif;
    if (startsWith(head, "\x89PNG\r\n\x1A\n"))
        return PictureFormat::Png;
    if (startsWith(head, "RIFF") && fourAt(head, 8) == "WEBP")
        return PictureFormat::WebP;
    if (startsWith(head, QByteArrayView("II*\0", 4)) || startsWith(head, QByteArrayView("MM\0*", 4)))
        return PictureFormat::Tiff;
    return isoBrand(head);
}

QByteArray PictureFormats::qtReader(PictureFormat format)
{
    for (const FormatEntry &entry : Formats)
        if (entry.format == format)
            return entry.qtReader;
    return {};
}

QStringList PictureFormats::extensions() { return allOf(&FormatEntry::extensions); }

QStringList PictureFormats::mimeTypes() { return allOf(&FormatEntry::mimeTypes); }
