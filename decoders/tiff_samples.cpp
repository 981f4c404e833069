#include "decoders/tiff_samples.h"

#include <algorithm>
#include <cstring>

namespace {

// Each value of an n-bit sample, as 8 bits: v * 255 / (2^n - 1), rounded;
// inverted for grey stored white at zero.
std::vector<uchar> toByte(int bits, bool inverted)
{
    const uint32_t max = (uint32_t(1) << bits) - 1;
    std::vector<uchar> table(size_t(max) + 1);
    for (uint32_t v = 0; v <= max; ++v) {
        const auto byte = uchar((v * 255 + max / 2) / max);
        table[v] = inverted ? uchar(255 - byte) : byte;
    }
    return table;
}

// A colour map's entries are 16 bits, though some writers put 8-bit values
// in them: a map with no entry above 255 is taken to be one of those.
std::vector<QRgb> paletteOf(TIFF *tiff, int bits)
{
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue))
        return {};
    const size_t count = size_t(1) << bits;
    bool wide = false;
    for (size_t i = 0; i < count; ++i)
        wide = wide || red[i] > 255 || green[i] > 255 || blue[i] > 255;
    const auto byte = [wide](uint16_t v) { return wide ? int((uint32_t(v) * 255 + 32767) / 65535) : int(v); };
    std::vector<QRgb> palette(count);
    for (size_t i = 0; i < count; ++i)
        palette[i] = qRgb(byte(red[i]), byte(green[i]), byte(blue[i]));
    return palette;
}

// CMYK as the plain inversion: each channel (255 - ink) * (255 - black) / 255.
QRgb fromInks(int c, int m, int y, int k)
{
    const auto channel = [k](int ink) { return ((255 - ink) * (255 - k) + 127) / 255; };
    return qRgb(channel(c), channel(m), channel(y));
}

using Colour = TiffSamples::Colour;
using Tables = TiffSamples::Tables;

// Sample k of pixel x, unpacked to a value a sample.
struct Unpacked {
    const std::vector<uint16_t> *values;
    uint16_t operator()(size_t k, size_t x) const { return values[k][x]; }
};

// Sample k of pixel x, read where it lies in 8-bit rows.
struct Bytes {
    const uchar *rows[5];  // each used sample's first
    size_t stride;  // from one pixel's to the next
    uint16_t operator()(size_t k, size_t x) const { return rows[k][x * stride]; }
};

template <Colour colour, bool alpha, typename Samples>
QRgb pixelOf(const Samples &samples, const Tables &tables, size_t x)
{
    const auto byte = [&](size_t k) { return int(tables.toByte[samples(k, x)]); };
    QRgb rgb = 0;
    if constexpr (colour == Colour::Grey)
        rgb = qRgb(byte(0), byte(0), byte(0));
    else if constexpr (colour == Colour::Palette)
        rgb = tables.palette[samples(0, x)];
    else if constexpr (colour == Colour::Rgb)
        rgb = qRgb(byte(0), byte(1), byte(2));
    else
        rgb = fromInks(byte(0), byte(1), byte(2), byte(3));
    if constexpr (!alpha) {
        return rgb;
    } else {
        constexpr size_t k = colour == Colour::Cmyk ? 4 : colour == Colour::Rgb ? 3 : 1;
        const int a = tables.alphaToByte[samples(k, x)];
        if (!tables.associated)
            return qPremultiply(qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), a));
        // Stored premultiplied already; a colour above its alpha is clipped to it.
        return qRgba(std::min(qRed(rgb), a), std::min(qGreen(rgb), a), std::min(qBlue(rgb), a), a);
    }
}

}  // namespace

std::optional<TiffSamples> TiffSamples::read(TIFF *tiff)
{
    TiffSamples samples;
    uint16_t bits = 0, perPixel = 0, planar = 0, format = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &perPixel);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    if (format != SAMPLEFORMAT_UINT || (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16))
        return std::nullopt;
    samples.m_bits = bits;
    samples.m_samplesPerPixel = perPixel;
    samples.m_separate = planar == PLANARCONFIG_SEPARATE && perPixel > 1;
    if (!samples.readColour(tiff) || !samples.readAlpha(tiff))
        return std::nullopt;
    samples.m_values.resize(samples.m_used.size());
    samples.m_format = samples.m_alpha                    ? QImage::Format_ARGB32_Premultiplied
                       : samples.m_colour == Colour::Grey ? QImage::Format_Grayscale8
                                                          : QImage::Format_RGB32;
    return samples;
}

// The kind of colour, and its samples: the first ones of each pixel, before
// any extra samples.
bool TiffSamples::readColour(TIFF *tiff)
{
    uint16_t photometric = 0, compression = 0, inks = 0, extras = 0;
    uint16_t *extraKinds = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric))
        return false;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inks);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extras, &extraKinds);
    int count = 0;
    switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK: m_colour = Colour::Grey, count = 1; break;
    case PHOTOMETRIC_PALETTE: m_colour = Colour::Palette, count = 1; break;
    case PHOTOMETRIC_RGB: m_colour = Colour::Rgb, count = 3; break;
    case PHOTOMETRIC_YCBCR:
        if (compression != COMPRESSION_JPEG)
            return false;  // the JPEG codec alone turns it to RGB
        m_colour = Colour::Rgb, count = 3;
        break;
    case PHOTOMETRIC_SEPARATED:
        if (inks != INKSET_CMYK)
            return false;
        m_colour = Colour::Cmyk, count = 4;
        break;
    default: return false;
    }
    if (m_samplesPerPixel - extras < count)
        return false;
    for (int i = 0; i < count; ++i)
        m_used.push_back(uint16_t(i));
    m_toByte = toByte(m_bits, photometric == PHOTOMETRIC_MINISWHITE);
    if (m_colour == Colour::Palette)
        m_palette = paletteOf(tiff, m_bits);
    return m_colour != Colour::Palette || !m_palette.empty();
}

// The first extra sample that is alpha, if any.
bool TiffSamples::readAlpha(TIFF *tiff)
{
    uint16_t extras = 0;
    uint16_t *kinds = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extras, &kinds);
    for (int i = 0; i < extras; ++i) {
        if (kinds[i] != EXTRASAMPLE_ASSOCALPHA && kinds[i] != EXTRASAMPLE_UNASSALPHA)
            continue;
        m_alpha = true;
        m_associated = kinds[i] == EXTRASAMPLE_ASSOCALPHA;
        m_used.push_back(uint16_t(m_samplesPerPixel - extras + i));
        m_alphaToByte = toByte(m_bits, false);
        break;
    }
    return true;
}

void TiffSamples::convert(const std::vector<const uchar *> &planes, int width, uchar *out)
{
    const Tables tables{m_toByte.data(), m_alphaToByte.data(), m_palette.data(), m_associated};
    if (m_bits != 8) {
        unpack(planes, width);
        composeRow(Unpacked{m_values.data()}, tables, width, out);
        return;
    }
    // Bytes are read where they lie.
    Bytes bytes{{}, m_separate ? 1 : size_t(m_samplesPerPixel)};
    for (size_t k = 0; k < m_used.size(); ++k)
        bytes.rows[k] = m_separate ? planes[k] : planes[0] + m_used[k];
    composeRow(bytes, tables, width, out);
}

template <typename Samples>
void TiffSamples::composeRow(const Samples &samples, const Tables &tables, int width, uchar *out) const
{
    if (m_format == QImage::Format_Grayscale8) {
        for (size_t x = 0; x < size_t(width); ++x)
            out[x] = tables.toByte[samples(0, x)];
        return;
    }
    auto *pixels = reinterpret_cast<QRgb *>(out);
    const auto each = [&]<Colour colour, bool alpha>() {
        for (size_t x = 0; x < size_t(width); ++x)
            pixels[x] = pixelOf<colour, alpha>(samples, tables, x);
    };
    switch (m_colour) {
    case Colour::Grey:
        return m_alpha ? each.template operator()<Colour::Grey, true>()
                       : each.template operator()<Colour::Grey, false>();
    case Colour::Palette: return each.template operator()<Colour::Palette, false>();
    case Colour::Rgb:
        return m_alpha ? each.template operator()<Colour::Rgb, true>() : each.template operator()<Colour::Rgb, false>();
    case Colour::Cmyk:
        return m_alpha ? each.template operator()<Colour::Cmyk, true>()
                       : each.template operator()<Colour::Cmyk, false>();
    }
}

// Each used sample of the row's pixels, as stored: packed from the most
// significant bit below 8 bits, in the machine's order at 16 (libtiff swaps
// the bytes).
void TiffSamples::unpack(const std::vector<const uchar *> &planes, int width)
{
    for (size_t k = 0; k < m_used.size(); ++k) {
        const uchar *row = m_separate ? planes[k] : planes[0];
        const size_t stride = m_separate ? 1 : size_t(m_samplesPerPixel);
        const size_t first = m_separate ? 0 : m_used[k];
        std::vector<uint16_t> &values = m_values[k];
        values.resize(size_t(width));
        if (m_bits == 16) {
            for (size_t x = 0; x < size_t(width); ++x)
                std::memcpy(&values[x], row + 2 * (x * stride + first), 2);
        } else {
            const unsigned mask = (1u << m_bits) - 1;
            for (size_t x = 0; x < size_t(width); ++x) {
                const size_t bit = (x * stride + first) * size_t(m_bits);
                values[x] = uint16_t((row[bit >> 3] >> (8 - m_bits - int(bit & 7))) & mask);
            }
        }
    }
}
