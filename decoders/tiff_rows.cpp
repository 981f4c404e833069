/*
 * Reads the pixels of a TIFF for readRows, handing out one picture row at a time as a pointer into
 * each plane's buffer. The constructor works out the layout from the caller's handle, and opens
 * handles of its own and allocates buffers only if everything held stays under the room given.
 * row() then decodes either a whole band (a strip or a row of tiles), kept until a row outside it
 * is asked for, or a single scanline. An empty result means a failed read or a cancelled request.
 */
#include "decoders/tiff_rows.h"

#include <algorithm>
#include <cstring>

namespace {

// Every tag asked for here is stored by libtiff as 32 bits; a 16-bit tag would fill only part of
// value.
uint32_t fieldOf(TIFF *tiff, ttag_t tag)
{
    uint32_t value = 0;
    TIFFGetFieldDefaulted(tiff, tag, &value);
    return value;
}

size_t planeCount(const TiffSamples &samples) { return samples.separate() ? samples.used().size() : 1; }

// The sample a plane holds, as libtiff counts them.
uint16_t sampleOf(const TiffSamples &samples, size_t plane) { return samples.separate() ? samples.used()[plane] : 0; }

}  // namespace

TiffRows::TiffRows(const QByteArray &bytes, TIFF *tiff, const TiffSamples &samples, qint64 room) : m_samples(samples)
{
    m_width = fieldOf(tiff, TIFFTAG_IMAGEWIDTH);
    m_height = fieldOf(tiff, TIFFTAG_IMAGELENGTH);
    m_tiled = TIFFIsTiled(tiff);
    // Two bytes for each used sample of a row are set aside before the plan, so a band cannot take
    // them.
    const qint64 unpacked = qint64(samples.used().size()) * m_width * 2;
    const qint64 held = plan(tiff, room - unpacked) + unpacked;
    if (m_rowBytes <= 0 || held >= room)
        return;
    m_fits = true;
    // Scanlines of a compressed strip decode in sequence, so each plane gets a handle that keeps
    // its own place; a band is decoded whole, and one handle serves all planes.
    const size_t planes = planeCount(samples);
    for (size_t f = 0; f < (m_banded ? 1 : planes); ++f)
        m_files.push_back(std::make_unique<TiffFile>(bytes, room - held));
    m_planes.assign(planes, std::vector<uchar>(size_t(m_rowBytes * m_bandRows)));
    m_tile.resize(size_t(m_tileBytes));
}

// How the rows are read: the rows of a band, the bytes of a plane's row and
// of a tile; the bytes held in all.
qint64 TiffRows::plan(TIFF *tiff, qint64 room)
{
    const qint64 planes = qint64(planeCount(m_samples));
    if (m_tiled) {
        m_banded = true;
        m_tileWidth = std::max<uint32_t>(fieldOf(tiff, TIFFTAG_TILEWIDTH), 1);
        m_bandRows = std::max<uint32_t>(fieldOf(tiff, TIFFTAG_TILELENGTH), 1);
        // Rounded up: a width of 1000 with tiles of 256 gives 4 across, so a row's bytes include
        // the last tile's padding.
        const qint64 across = (qint64(m_width) + m_tileWidth - 1) / m_tileWidth;
        m_rowBytes = across * qint64(TIFFTileRowSize64(tiff));
        m_tileBytes = qint64(TIFFTileSize64(tiff));
        return planes * across * m_tileBytes + m_tileBytes;
    }
    m_rowBytes = qint64(TIFFScanlineSize64(tiff));
    // The tag's default is the largest 32-bit number, meaning a single strip, hence the clamp to
    // the height.
    const uint32_t rowsPerStrip = std::clamp<uint32_t>(fieldOf(tiff, TIFFTAG_ROWSPERSTRIP), 1, m_height);
    const qint64 strip = m_rowBytes * rowsPerStrip;
    m_banded = rowsPerStrip > 1 && strip <= BandBytes && planes * strip < room;
    m_bandRows = m_banded ? rowsPerStrip : 1;
    return planes * m_rowBytes * m_bandRows;
}

const std::vector<const uchar *> &TiffRows::row(int y, const DecodeRequest &request)
{
    m_row.clear();
    if (request.isCancelled())
        return m_row;
    for (const auto &file : m_files)
        if (!file->handle())
            return m_row;
    // With bands of 64 rows, row 70 needs the band at 64 and lies 6 rows into it.
    const bool read = m_banded ? readBand(y - y % int(m_bandRows), request) : readRow(y);
    if (!read)
        return m_row;
    const qint64 offset = m_banded ? (y - m_bandTop) * m_rowBytes : 0;
    for (const std::vector<uchar> &plane : m_planes)
        m_row.push_back(plane.data() + offset);
    return m_row;
}

bool TiffRows::overLimit() const
{
    for (const auto &file : m_files)
        if (file->overLimit())
            return true;
    return false;
}

bool TiffRows::readRow(int y)
{
    for (size_t p = 0; p < m_planes.size(); ++p) {
        const TiffFile &file = *m_files[p];
        if (TIFFReadScanline(file.handle(), m_planes[p].data(), uint32_t(y), sampleOf(m_samples, p)) < 0 ||
            file.failed())
            return false;
    }
    return true;
}

// The band that starts at row top, unless it is held already.
bool TiffRows::readBand(int top, const DecodeRequest &request)
{
    if (top == m_bandTop)
        return true;
    // Forgotten before reading, so a half-overwritten buffer is not taken for a held band after a
    // failure.
    m_bandTop = -1;
    if (!(m_tiled ? readTiles(top, request) : readStrip(top)))
        return false;
    m_bandTop = top;
    return true;
}

// Each plane's strip that starts at row top, every row of it there.
bool TiffRows::readStrip(int top)
{
    const TiffFile &file = *m_files[0];
    // The last strip may be shorter: height 100 in strips of 64 leaves 36 rows.
    const uint32_t rows = std::min<uint32_t>(m_bandRows, m_height - uint32_t(top));
    for (size_t p = 0; p < m_planes.size(); ++p) {
        const uint32_t strip = TIFFComputeStrip(file.handle(), uint32_t(top), sampleOf(m_samples, p));
        const tmsize_t read =
            TIFFReadEncodedStrip(file.handle(), strip, m_planes[p].data(), tmsize_t(m_planes[p].size()));
        if (read < tmsize_t(rows * m_rowBytes) || file.failed())
            return false;
    }
    return true;
}

// The row of tiles that starts at row top: each plane's tile rows laid side
// by side, a row of the band after another.
bool TiffRows::readTiles(int top, const DecodeRequest &request)
{
    const TiffFile &file = *m_files[0];
    TIFF *tiff = file.handle();
    const qint64 tileRowBytes = qint64(TIFFTileRowSize64(tiff));
    for (size_t p = 0; p < m_planes.size(); ++p) {
        for (uint32_t x = 0, column = 0; x < m_width; x += m_tileWidth, ++column) {
            if (request.isCancelled())
                return false;
            if (TIFFReadTile(tiff, m_tile.data(), x, uint32_t(top), 0, sampleOf(m_samples, p)) < 0 || file.failed())
                return false;
            // Edge tiles are full size too, so whole tile rows are copied, padding included.
            for (uint32_t r = 0; r < m_bandRows; ++r)
                std::memcpy(m_planes[p].data() + r * m_rowBytes + column * tileRowBytes,
                            m_tile.data() + r * tileRowBytes, size_t(tileRowBytes));
        }
    }
    return true;
}
