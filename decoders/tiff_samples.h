#pragma once

#include <QImage>
#include <optional>
#include <tiffio.h>
#include <vector>

// How the samples of a TIFF's pixels make a picture's pixels, for the
// layouts read directly: grey (either way up), palette, RGB and CMYK, of 1,
// 2, 4, 8 or 16 unsigned bits a sample, with or without alpha, contiguous or
// one plane a sample. Samples of n bits become 8 as v * 255 / (2^n - 1),
// rounded; unassociated alpha is premultiplied; extra samples that are not
// alpha are left out.
class TiffSamples {
public:
    // Nothing where the first directory describes another layout (or none
    // that holds together).
    static std::optional<TiffSamples> read(TIFF *tiff);

    // Grayscale8, RGB32 or, with alpha, ARGB32_Premultiplied.
    QImage::Format format() const { return m_format; }
    // One plane a sample, rather than all of a pixel's samples together.
    bool separate() const { return m_separate; }
    // The samples a pixel's colour and alpha take, in that order, by their
    // index among the pixel's samples; the rest are not read.
    const std::vector<uint16_t> &used() const { return m_used; }

    // One row of width pixels into out, in format(): planes holds the row
    // of each plane read, one for all samples, or separate() one for each
    // of used().
    void convert(const std::vector<const uchar *> &planes, int width, uchar *out);

    enum class Colour { Grey, Palette, Rgb, Cmyk };
    // What a row's samples are looked up in.
    struct Tables {
        const uchar *toByte;
        const uchar *alphaToByte;
        const QRgb *palette;
        bool associated;
    };

private:
    TiffSamples() = default;
    bool readColour(TIFF *tiff);
    bool readAlpha(TIFF *tiff);
    void unpack(const std::vector<const uchar *> &planes, int width);
    template <typename Samples>
    void composeRow(const Samples &samples, const Tables &tables, int width, uchar *out) const;

    Colour m_colour = Colour::Grey;
    int m_bits = 8;
    int m_samplesPerPixel = 1;
    bool m_separate = false;
    bool m_alpha = false;
    bool m_associated = false;  // colour samples already multiplied by alpha
    std::vector<uint16_t> m_used;
    QImage::Format m_format = QImage::Format_Grayscale8;
    std::vector<uchar> m_toByte;  // a colour sample's value to 8 bits
    std::vector<uchar> m_alphaToByte;  // the alpha sample's
    std::vector<QRgb> m_palette;  // an index's colour
    std::vector<std::vector<uint16_t>> m_values;  // the row's used samples, unpacked
};
