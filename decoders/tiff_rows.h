#pragma once

#include "decoders/picture_decoder.h"
#include "decoders/tiff_file.h"
#include "decoders/tiff_samples.h"

#include <QByteArray>
#include <memory>
#include <vector>

// A TIFF's rows from the top, each as the row of every plane TiffSamples
// reads. Strips are read a row at a time, however long the strip, so a
// strip of the whole picture costs one row; a picture in planes reads each
// plane through a handle of its own, so no plane's strip is decoded twice.
// Tiles are read a row of tiles at a time.
class TiffRows {
public:
    // What the rows hold at once besides libtiff's own memory (bytes).
    static qint64 workingBytes(TIFF *tiff, const TiffSamples &samples);

    // maxAllocation: as for TiffFile, for each handle.
    TiffRows(const QByteArray &bytes, const TiffSamples &samples, qint64 maxAllocation);

    // The planes of row y, read in order from 0; empty when libtiff failed
    // or the request was cancelled (checked every row and tile).
    const std::vector<const uchar *> &row(int y, const DecodeRequest &request);
    // Whether libtiff failed for want of memory it was not allowed.
    bool overLimit() const;

private:
    bool readStripRow(int y);
    bool readTileBand(int y, const DecodeRequest &request);

    const TiffSamples &m_samples;
    std::vector<std::unique_ptr<TiffFile>> m_files;  // tiles: one; strips: one a plane
    bool m_tiled = false;
    uint32_t m_tileWidth = 0, m_tileLength = 0;
    qint64 m_rowBytes = 0;  // a plane's row, as held
    int m_bandTop = -1;  // the first row of the tiles held
    std::vector<std::vector<uchar>> m_planes;  // a row, or a band of rows, a plane
    std::vector<uchar> m_tile;
    std::vector<const uchar *> m_row;
};
