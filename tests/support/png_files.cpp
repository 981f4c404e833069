/*
 * Builds a PNG file in memory from raw samples. The rows are laid out unfiltered, pass by pass
 * when interlaced, then compressed as one zlib stream into a single IDAT chunk. The caller's extra
 * chunks go in as they are on either side of it, so they must already carry their length and CRC,
 * as pngChunk gives them.
 */
#include "support/png_files.h"

#include <QtEndian>
#include <zlib.h>

namespace {

int channelsOf(int colourType)
{
    switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

// The filter byte 0, then the samples of the row's pixels at the file's
// depth: packed from the high bits under 8, big-endian at 16.
QByteArray row(const PngFile &png, int y, int firstX, int stepX)
{
    QByteArray out(1, '\0');
    const int channels = channelsOf(png.colourType);
    int bits = 0;
    uchar pending = 0;
    for (int x = firstX; x < png.width; x += stepX) {
        for (int c = 0; c < channels; ++c) {
            // The samples are interleaved and row-major, so the list must hold width x height x
            // channels values.
            const int sample = png.samples[size_t((y * png.width + x) * channels + c)];
            if (png.depth == 16) {
                out += char(sample >> 8);
                out += char(sample);
            } else if (png.depth == 8) {
                out += char(sample);
            } else {
                // At depth 2 the four samples of a byte are shifted by 6, 4, 2 and 0. Samples must
                // fit the depth, or they would spill into their neighbours' bits.
                pending = uchar(pending | sample << (8 - png.depth - bits));
                bits += png.depth;
                if (bits == 8)
                    out += char(pending), pending = 0, bits = 0;
            }
        }
    }
    // A row ends on a whole byte: 3 pixels of depth 1 fill the top 3 bits and leave the other 5
    // zero.
    if (bits > 0)
        out += char(pending);
    return out;
}

// The rows of each Adam7 pass in turn, or of the picture.
QByteArray filteredRows(const PngFile &png)
{
    struct Pass {
        int x, y, stepX, stepY;
    };
    const std::vector<Pass> passes = png.interlaced
                                         ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                                         : std::vector<Pass>{{0, 0, 1, 1}};
    QByteArray rows;
    // A pass without columns must add nothing, but row() would still give its filter byte: at
    // width 4 the pass starting at x = 4 is skipped. A pass without rows drops out in the loop
    // itself.
    for (const Pass &pass : passes)
        if (pass.x < png.width)
            for (int y = pass.y; y < png.height; y += pass.stepY)
                rows += row(png, y, pass.x, pass.stepX);
    return rows;
}

}  // namespace

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    chunk += type + data;
    // The CRC covers the type and the data but not the length, so it starts 4 bytes in.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(chunk.constData() + 4), uInt(chunk.size() - 4));
    QByteArray tail(4, '\0');
    qToBigEndian<quint32>(quint32(crc), tail.data());
    return chunk + tail;
}

QByteArray PngFile::bytes() const
{
    // Bytes 10 and 11, the compression and filter methods, stay 0, the only values PNG defines.
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = char(depth);
    header[9] = char(colourType);
    header[12] = char(interlaced ? 1 : 0);
    const QByteArray raw = filteredRows(*this);
    // compressBound gives the worst case; compress2 then sets packedSize to the length used, and
    // the rest is cut off.
    uLongf packedSize = compressBound(uLong(raw.size()));
    QByteArray packed(qsizetype(packedSize), '\0');
    compress2(reinterpret_cast<Bytef *>(packed.data()), &packedSize, reinterpret_cast<const Bytef *>(raw.constData()),
              uLong(raw.size()), 9);
    packed.truncate(qsizetype(packedSize));
    return QByteArray("\x89PNG\r\n\x1A\n") + pngChunk("IHDR", header) + before + pngChunk("IDAT", packed) + after +
           pngChunk("IEND", {});
}
