/*
 * Shifts each code in above the bits already waiting and moves the low 32 out as a little-endian
 * word. finish() must come last, since it drains what put() leaves behind.
 */
#include "gif/code_packer.h"

#include <QtEndian>
#include <algorithm>

void CodePacker::put(const quint16 *codes, std::size_t count)
{
    // The state lives in locals while the loop runs, out of reach of the
    // buffer's byte stores.
    std::uint64_t bits = m_bits;
    unsigned bitCount = m_bitCount;
    std::size_t used = m_used;
    for (std::size_t i = 0; i < count; ++i) {
        // At most 31 bits wait here, so the accumulator never holds more than 40.
        bits |= std::uint64_t{codes[i]} << bitCount;
        bitCount += CodeBits;
        if (bitCount < 32)
            continue;
        qToLittleEndian(static_cast<quint32>(bits), m_buffer.data() + used);
        used += 4;
        bits >>= 32;
        bitCount -= 32;
        if (used == BufferSize) {
            m_used = used;
            flushBuffer();
            used = 0;
        }
    }
    m_bits = bits;
    m_bitCount = bitCount;
    m_used = used;
}

void CodePacker::flushBuffer()
{
    m_blocks.append(m_buffer.data(), static_cast<qsizetype>(m_used));
    m_used = 0;
}

void CodePacker::finish()
{
    // Up to 31 bits remain, four bytes at most, and these fit because put() empties a full buffer
    // at once.
    for (; m_bitCount > 0; m_bitCount -= std::min(m_bitCount, 8u)) {
        m_buffer[m_used++] = static_cast<quint8>(m_bits);
        m_bits >>= 8;
    }
    m_bits = 0;
    flushBuffer();
    m_blocks.finish();
}
