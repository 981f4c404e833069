#pragma once

#include "gif/byte_sink.h"

#include <array>

// Frames image data into GIF sub-blocks: a count byte (1 to 255) and that
// many data bytes. A full block is written only once a byte after it comes,
// so the last block, written by finish(), is never empty and may be full.
class SubBlockWriter {
public:
    static constexpr int MaxData = 255;  // data bytes a sub-block

    explicit SubBlockWriter(ByteSink &sink) : m_sink(sink) {}

    void append(const quint8 *data, qsizetype size);
    // Writes the block being filled, if it holds any data, and starts afresh.
    void finish();

private:
    ByteSink &m_sink;
    std::array<quint8, 1 + MaxData> m_block{};  // byte 0: the count
    int m_count = 0;
};
