#pragma once

#include <QByteArray>
#include <vector>

// A PNG chunk with its length and CRC.
QByteArray pngChunk(const QByteArray &type, const QByteArray &data);

// A PNG file written sample by sample, for the reader's tests: any colour
// type and bit depth, Adam7 or not, with chunks placed where a test wants
// them.
struct PngFile {
    int width = 1;
    int height = 1;
    int depth = 8;
    int colourType = 2;  // PNG's own: 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    bool interlaced = false;
    std::vector<int> samples = {};  // row by row, each pixel's channels in the file's order
    QByteArray before = {};  // whole chunks between IHDR and IDAT
    QByteArray after = {};  // whole chunks between IDAT and IEND

    QByteArray bytes() const;
};
