#pragma once

#include "gif/sub_block_writer.h"

#include <array>
#include <cstdint>

// Packs 9-bit LZW codes least significant bit first, each straight after the
// one before, into bytes for the sub-block writer. Bits collect in an integer
// accumulator and leave it 32 at a time, through a small buffer that goes to
// the writer whenever it fills.
class CodePacker {
public:
    static constexpr int CodeBits = 9;

    explicit CodePacker(SubBlockWriter &blocks) : m_blocks(blocks) {}

    // Every code must be below 512.
    void put(const quint16 *codes, std::size_t count);
    // Pads the last byte with zero bits, hands every byte to the writer and
    // closes its last sub-block.
    void finish();

private:
    static constexpr std::size_t BufferSize = 4 * SubBlockWriter::MaxData;  // bytes, whole words

    void flushBuffer();

    SubBlockWriter &m_blocks;
    std::uint64_t m_bits = 0;  // pending bits, the oldest lowest
    unsigned m_bitCount = 0;  // how many of them, below 32 between calls
    std::array<quint8, BufferSize> m_buffer{};
    std::size_t m_used = 0;  // bytes of m_buffer filled
};
