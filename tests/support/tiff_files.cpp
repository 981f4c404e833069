/*
 * Writes TIFF pages through libtiff into a byte array instead of a file. libtiff is given
 * callbacks that read, write and seek in a Sink. For each page the tags are set first, as the
 * sizes and the codec depend on them, then the samples are asked from the page's function, packed,
 * and written as strips or tiles, and the directory is closed off. The bytes are complete only
 * once the TIFF is closed.
 */
#include "support/tiff_files.h"

#include <algorithm>
#include <cstring>

namespace {

// The file in memory and its position, which may lie past the end after a seek.
struct Sink {
    QByteArray bytes;
    toff_t at = 0;
};

tmsize_t readFrom(thandle_t handle, void *into, tmsize_t wanted)
{
    auto *sink = static_cast<Sink *>(handle);
    // Reads stop at the end: with 100 bytes and the position at 90, a wish for 20 gives 10; from
    // 120 it gives 0.
    const tmsize_t count = std::clamp<tmsize_t>(tmsize_t(sink->bytes.size()) - tmsize_t(sink->at), 0, wanted);
    std::memcpy(into, sink->bytes.constData() + sink->at, size_t(count));
    sink->at += toff_t(count);
    return count;
}

tmsize_t writeTo(thandle_t handle, void *from, tmsize_t count)
{
    auto *sink = static_cast<Sink *>(handle);
    // Writing past the end grows the array and fills any gap with zeros; writing inside it
    // overwrites in place, which libtiff needs to patch offsets it wrote earlier.
    if (sink->at + toff_t(count) > toff_t(sink->bytes.size()))
        sink->bytes.resize(qsizetype(sink->at) + count, '\0');
    std::memcpy(sink->bytes.data() + sink->at, from, size_t(count));
    sink->at += toff_t(count);
    return count;
}

toff_t seekTo(thandle_t handle, toff_t offset, int whence)
{
    auto *sink = static_cast<Sink *>(handle);
    // toff_t is unsigned, but a negative offset passed through it still lands right, as the sum
    // wraps round.
    const toff_t base = whence == SEEK_CUR ? sink->at : whence == SEEK_END ? toff_t(sink->bytes.size()) : 0;
    sink->at = base + offset;
    return sink->at;
}

// The Sink belongs to tiffFile, so there is nothing to close here.
int closeNothing(thandle_t) { return 0; }
toff_t sizeOf(thandle_t handle) { return toff_t(static_cast<Sink *>(handle)->bytes.size()); }
// Returning 0 says that the file cannot be mapped, so libtiff goes through readFrom.
int mapNothing(thandle_t, void **, toff_t *) { return 0; }
// A layout libtiff cannot write (a compression it lacks) is what some tests
// want: its complaints are not shown.
int ignore(TIFF *, void *, const char *, const char *, va_list) { return 1; }
void unmapNothing(thandle_t, void *, toff_t) {}

// The samples from..to of each pixel of a run of pixels, packed from the
// most significant bit, 16 and 32-bit samples in the machine's order.
std::vector<uchar> packed(const TiffPage &page, int x0, int width, int y, int from, int to)
{
    const int bits = page.layout.bits;
    const int count = to - from;
    // Rounded up to whole bytes: 3 samples of 4 bits take 2. The zero fill matters, as samples
    // under 8 bits are or-ed in.
    std::vector<uchar> out(size_t((qint64(width) * count * bits + 7) / 8));
    for (int i = 0; i < width; ++i) {
        for (int s = from; s < to; ++s) {
            const uint32_t value = page.sampleAt(x0 + i, y, s);
            const size_t index = size_t(i) * count + (s - from);
            if (bits == 32) {
                std::memcpy(out.data() + 4 * index, &value, 4);
            } else if (bits == 16) {
                const auto v = uint16_t(value);
                std::memcpy(out.data() + 2 * index, &v, 2);
            } else if (bits == 8) {
                out[index] = uchar(value);
            } else {
                // With 4 bits, index 3 starts at bit 12: byte 1, shifted by 0, the low half. This
                // holds for depths that divide 8, where no sample crosses a byte.
                const size_t bit = index * bits;
                out[bit / 8] |= uchar(value << (8 - bits - bit % 8));
            }
        }
    }
    return out;
}

// The order counts: libtiff checks the extra samples against the samples per pixel, takes the
// colour map's length from the bits per sample, and knows a codec's own tags only once the
// compression is set.
void setTags(TIFF *tiff, const TiffLayout &l)
{
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(l.size.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(l.size.height()));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, l.samples);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, l.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, l.sampleFormat);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, l.planar);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, l.compression);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, l.photometric);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, l.orientation);
    if (!l.extras.empty())
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(l.extras.size()), l.extras.data());
    if (!l.colourMap.empty()) {
        // The map is three tables end to end, and libtiff wants a pointer to each: with 8 bits, n
        // is 256 and the greens start at 256, the blues at 512.
        const size_t n = l.colourMap.size() / 3;
        TIFFSetField(tiff, TIFFTAG_COLORMAP, l.colourMap.data(), l.colourMap.data() + n, l.colourMap.data() + 2 * n);
    }
    if (!l.icc.isEmpty())
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(l.icc.size()), l.icc.constData());
    if (l.compression == COMPRESSION_JPEG && l.photometric == PHOTOMETRIC_YCBCR)
        TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    if (l.compression == COMPRESSION_WEBP)
        TIFFSetField(tiff, TIFFTAG_WEBP_LOSSLESS, 1);
    if (l.tile.isEmpty()) {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, l.rowsPerStrip ? l.rowsPerStrip : uint32_t(l.size.height()));
    } else {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, uint32_t(l.tile.width()));
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, uint32_t(l.tile.height()));
    }
}

// The sample range a plane holds: all of them, or one.
std::pair<int, int> planeSamples(const TiffLayout &l, int plane)
{
    return l.planar == PLANARCONFIG_SEPARATE ? std::pair{plane, plane + 1} : std::pair{0, int(l.samples)};
}

void writeStrips(TIFF *tiff, const TiffPage &page)
{
    const TiffLayout &l = page.layout;
    // Separate planes are written one whole plane after another; contiguous pages make a single
    // round with plane 0 and all samples.
    const int planes = l.planar == PLANARCONFIG_SEPARATE ? l.samples : 1;
    for (int p = 0; p < planes; ++p) {
        const auto [from, to] = planeSamples(l, p);
        // Rows go in order from the top, since compressed strips cannot be written at random.
        for (int y = 0; y < l.size.height(); ++y) {
            std::vector<uchar> row = packed(page, 0, l.size.width(), y, from, to);
            TIFFWriteScanline(tiff, row.data(), uint32_t(y), uint16_t(p));
        }
    }
}

// Tiles past the picture's edge repeat nothing: their spare pixels are zero.
void writeTiles(TIFF *tiff, const TiffPage &page)
{
    const TiffLayout &l = page.layout;
    const int planes = l.planar == PLANARCONFIG_SEPARATE ? l.samples : 1;
    // Both sizes come from the tags, so setTags must have run; with separate planes they cover one
    // sample per pixel.
    const tmsize_t tileBytes = TIFFTileSize(tiff);
    const tmsize_t rowBytes = TIFFTileRowSize(tiff);
    std::vector<uchar> tile(static_cast<size_t>(tileBytes));
    for (int p = 0; p < planes; ++p) {
        const auto [from, to] = planeSamples(l, p);
        for (int ty = 0; ty < l.size.height(); ty += l.tile.height()) {
            for (int tx = 0; tx < l.size.width(); tx += l.tile.width()) {
                // The buffer is reused, so without this an edge tile would keep pixels of the tile
                // before.
                std::fill(tile.begin(), tile.end(), 0);
                // A picture 100 wide in tiles of 64 has a second tile with only 36 columns of its
                // own.
                const int width = std::min(l.tile.width(), l.size.width() - tx);
                for (int r = 0; r < l.tile.height() && ty + r < l.size.height(); ++r) {
                    std::vector<uchar> row = packed(page, tx, width, ty + r, from, to);
                    // Rows are placed at the full tile's stride even when the packed row is
                    // shorter, as at the right edge.
                    std::memcpy(tile.data() + r * rowBytes, row.data(), row.size());
                }
                TIFFWriteTile(tiff, tile.data(), uint32_t(tx), uint32_t(ty), 0, uint16_t(p));
            }
        }
    }
}

}  // namespace

QByteArray tiffFile(const std::vector<TiffPage> &pages)
{
    Sink sink;
    // Byte order belongs to the whole file, so the first page's setting decides for all. libtiff
    // swaps 16 and 32-bit samples as needed, which is why packed() leaves them in the machine's
    // order.
    const bool big = !pages.empty() && pages[0].layout.bigEndian;
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    // The handlers are set for this one handle, so libtiff's global ones stay as they are for
    // other code.
    TIFFOpenOptionsSetErrorHandlerExtR(options, ignore, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, ignore, nullptr);
    TIFF *tiff = TIFFClientOpenExt("", big ? "wb" : "wl", &sink, readFrom, writeTo, seekTo, closeNothing, sizeOf,
                                   mapNothing, unmapNothing, options);
    TIFFOpenOptionsFree(options);
    for (const TiffPage &page : pages) {
        setTags(tiff, page.layout);
        if (page.layout.tile.isEmpty())
            writeStrips(tiff, page);
        else
            writeTiles(tiff, page);
        // Ends this page and starts an empty directory, so no tag carries over to the next page.
        TIFFWriteDirectory(tiff);
    }
    // Closing flushes what libtiff still holds into the Sink, so it must come before the bytes are
    // returned.
    TIFFClose(tiff);
    return sink.bytes;
}
