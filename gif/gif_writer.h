#pragma once

#include "gif/byte_sink.h"
#include "gif/code_packer.h"
#include "gif/indexed_picture.h"
#include "gif/lzw_coder.h"
#include "gif/sub_block_writer.h"

// Lays out a single-image GIF file: the header with its 256-entry global
// colour table, with useTrans a graphic control extension naming the
// transparent index, the image descriptor, the LZW data row by row, then the
// block terminator and the trailer. The picture is at most 32767 pixels each
// way.
class GifWriter {
public:
    explicit GifWriter(ByteSink &sink);

    // Everything up to and including the minimum code size.
    void writeHeader(const IndexedPicture &picture, bool useTrans);
    // Row y of the picture, counted from the top.
    void writeRow(const IndexedPicture &picture, int y);
    // The end code, the last sub-block, the terminator and the trailer.
    void finish();

private:
    ByteSink &m_sink;
    SubBlockWriter m_blocks;
    CodePacker m_packer;
    LzwCoder m_coder;
};
