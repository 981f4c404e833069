/*
 * Appends every write to one buffer and passes it on whole once it holds PieceBytes, so a piece
 * can exceed that size by the tail of the last write.
 */
#include "gif/byte_sink.h"

#include <QtEndian>

void ByteSink::write(const quint8 *data, qsizetype size)
{
    if (m_failed)
        return;
    m_gathered.append(reinterpret_cast<const char *>(data), size);
    if (m_gathered.size() >= PieceBytes)
        handOver();
}

void ByteSink::writeLe16(quint16 value)
{
    quint8 bytes[2];
    qToLittleEndian(value, bytes);
    write(bytes, sizeof bytes);
}

void ByteSink::finish()
{
    if (!m_failed && !m_gathered.isEmpty())
        handOver();
}

void ByteSink::handOver()
{
    // A short write counts as a failure too.
    m_failed = m_device.write(m_gathered) != m_gathered.size();
    m_gathered.resize(0);  // keeps its capacity for the next piece
}
