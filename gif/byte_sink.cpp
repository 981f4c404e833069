#include "gif/byte_sink.h"

#include <QtEndian>

void ByteSink::write(const quint8 *data, qsizetype size)
{
    if (m_failed)
        return;
    m_failed = m_device.write(reinterpret_cast<const char *>(data), size) != size;
}

void ByteSink::writeLe16(quint16 value)
{
    quint8 bytes[2];
    qToLittleEndian(value, bytes);
    write(bytes, sizeof bytes);
}
