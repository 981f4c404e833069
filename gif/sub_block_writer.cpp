/*
 * Collects data behind a reserved count byte, so that count and data reach the sink in a single
 * write.
 */
#include "gif/sub_block_writer.h"

#include <algorithm>
#include <cstring>

void SubBlockWriter::append(const quint8 *data, qsizetype size)
{
    while (size > 0) {
        // Of 300 bytes, 255 fill the block; the next pass writes it out and keeps the other 45 for
        // finish().
        if (m_count == MaxData) {
            m_block[0] = MaxData;
            m_sink.write(m_block.data(), m_block.size());
            m_count = 0;
        }
        const qsizetype take = std::min<qsizetype>(size, MaxData - m_count);
        std::memcpy(m_block.data() + 1 + m_count, data, static_cast<size_t>(take));
        m_count += static_cast<int>(take);
        data += take;
        size -= take;
    }
}

void SubBlockWriter::finish()
{
    if (m_count == 0)
        return;
    m_block[0] = static_cast<quint8>(m_count);
    m_sink.write(m_block.data(), 1 + m_count);
    m_count = 0;
}
