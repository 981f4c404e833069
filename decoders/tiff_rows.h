#pragma once

#include "decoders/picture_decoder.h"
#include "decoders/tiff_file.h"
#include "decoders/tiff_samples.h"

#include <QByteArray>
#include <memory>
#include <vector>

// A TIFF's rows from the top, each as the row of every plane TiffSamples
// reads. Tiles, and strips of up to BandBytes that fit in the room, are read
// a row of tiles or a strip at a time (libtiff inflates a whole strip
// faster); other strips a row at a time, so that a strip of the whole
// picture costs a row, each plane of such a picture through a handle of its
// own so that no plane's strip is decoded twice.
class TiffRows {
public:
    static constexpr qint64 BandBytes = qint64(16) << 20;  // a strip's, decoded

    // room: what the picture leaves of the limit (bytes), for what the rows
    // are read into and for libtiff's own memory.
    TiffRows(const QByteArray &bytes, TIFF *tiff, const TiffSamples &samples, qint64 room);

    // Whether what is read into fits in the room; nothing is read otherwise.
    bool fits() const { return m_fits; }
    // The planes of row y, asked for in order from 0; empty when libtiff
    // failed or the request was cancelled (checked every row, strip and tile).
    const std::vector<const uchar *> &row(int y, const DecodeRequest &request);
    // Whether libtiff failed for want of memory it was not allowed.
    bool overLimit() const;

private:
    qint64 plan(TIFF *tiff, qint64 room);
    bool readRow(int y);
    bool readBand(int top, const DecodeRequest &request);
    bool readStrip(int top);
    bool readTiles(int top, const DecodeRequest &request);

    const TiffSamples &m_samples;
    bool m_fits = false;
    bool m_tiled = false;
    bool m_banded = false;  // a strip or a row of tiles at a time
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_bandRows = 1;
    uint32_t m_tileWidth = 0;
    qint64 m_tileBytes = 0;
    qint64 m_rowBytes = 0;  // a plane's row, as held
    int m_bandTop = -1;  // the first row of the band held
    std::vector<std::unique_ptr<TiffFile>> m_files;  // one; read by rows, one a plane
    std::vector<std::vector<uchar>> m_planes;  // a row, or a band of rows, a plane
    std::vector<uchar> m_tile;
    std::vector<const uchar *> m_row;
};
