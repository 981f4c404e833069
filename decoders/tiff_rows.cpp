#include "decoders/tiff_rows.h"

#include <cstring>

namespace {

uint32_t fieldOf(TIFF *tiff, ttag_t tag)
{
    uint32_t value = 0;
    TIFFGetField(tiff, tag, &value);
    return value;
}

size_t planeCount(const TiffSamples &samples) { return samples.separate() ? samples.used().size() : 1; }

// The sample a plane holds, as libtiff counts them.
uint16_t sampleOf(const TiffSamples &samples, size_t plane) { return samples.separate() ? samples.used()[plane] : 0; }

qint64 tilesAcross(TIFF *tiff)
{
    const qint64 tileWidth = std::max<uint32_t>(fieldOf(tiff, TIFFTAG_TILEWIDTH), 1);
    return (qint64(fieldOf(tiff, TIFFTAG_IMAGEWIDTH)) + tileWidth - 1) / tileWidth;
}

}  // namespace

qint64 TiffRows::workingBytes(TIFF *tiff, const TiffSamples &samples)
{
    const qint64 planes = qint64(planeCount(samples));
    const qint64 unpacked = qint64(samples.used().size()) * fieldOf(tiff, TIFFTAG_IMAGEWIDTH) * 2;
    if (!TIFFIsTiled(tiff))
        return planes * qint64(TIFFScanlineSize64(tiff)) + unpacked;
    const qint64 tile = qint64(TIFFTileSize64(tiff));
    return planes * tilesAcross(tiff) * tile + tile + unpacked;
}

TiffRows::TiffRows(const QByteArray &bytes, const TiffSamples &samples, qint64 maxAllocation) : m_samples(samples)
{
    m_files.push_back(std::make_unique<TiffFile>(bytes, maxAllocation));
    TIFF *tiff = m_files[0]->handle();
    if (!tiff)
        return;
    m_tiled = TIFFIsTiled(tiff);
    const size_t planes = planeCount(samples);
    if (m_tiled) {
        m_tileWidth = fieldOf(tiff, TIFFTAG_TILEWIDTH);
        m_tileLength = fieldOf(tiff, TIFFTAG_TILELENGTH);
        m_rowBytes = tilesAcross(tiff) * qint64(TIFFTileRowSize64(tiff));
        m_tile.resize(size_t(TIFFTileSize64(tiff)));
    } else {
        m_rowBytes = qint64(TIFFScanlineSize64(tiff));
        for (size_t p = 1; p < planes; ++p)
            m_files.push_back(std::make_unique<TiffFile>(bytes, maxAllocation));
    }
    const qint64 rows = m_tiled ? m_tileLength : 1;
    m_planes.assign(planes, std::vector<uchar>(size_t(m_rowBytes * rows)));
}

const std::vector<const uchar *> &TiffRows::row(int y, const DecodeRequest &request)
{
    m_row.clear();
    if (request.isCancelled())
        return m_row;
    for (const auto &file : m_files)
        if (!file->handle())
            return m_row;
    const bool read = m_tiled ? readTileBand(y, request) : readStripRow(y);
    if (!read)
        return m_row;
    const qint64 offset = m_tiled ? (y - m_bandTop) * m_rowBytes : 0;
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

bool TiffRows::readStripRow(int y)
{
    for (size_t p = 0; p < m_planes.size(); ++p) {
        const TiffFile &file = *m_files[p];
        if (TIFFReadScanline(file.handle(), m_planes[p].data(), uint32_t(y), sampleOf(m_samples, p)) < 0 ||
            file.failed())
            return false;
    }
    return true;
}

// The row of tiles that holds row y, unless it is held already: each
// plane's tile rows laid side by side, a row of the band after another.
bool TiffRows::readTileBand(int y, const DecodeRequest &request)
{
    const int top = y - y % int(m_tileLength);
    if (top == m_bandTop)
        return true;
    m_bandTop = -1;
    const TiffFile &file = *m_files[0];
    TIFF *tiff = file.handle();
    const uint32_t width = fieldOf(tiff, TIFFTAG_IMAGEWIDTH);
    const qint64 tileRowBytes = qint64(TIFFTileRowSize64(tiff));
    for (size_t p = 0; p < m_planes.size(); ++p) {
        for (uint32_t x = 0, column = 0; x < width; x += m_tileWidth, ++column) {
            if (request.isCancelled())
                return false;
            if (TIFFReadTile(tiff, m_tile.data(), x, uint32_t(top), 0, sampleOf(m_samples, p)) < 0 || file.failed())
                return false;
            for (uint32_t r = 0; r < m_tileLength; ++r)
                std::memcpy(m_planes[p].data() + r * m_rowBytes + column * tileRowBytes,
                            m_tile.data() + r * tileRowBytes, size_t(tileRowBytes));
        }
    }
    m_bandTop = top;
    return true;
}
