#pragma once

#include <QIODevice>
#include <QString>

// Where the bytes of a GIF file go. The first failed write is kept and every
// later write is skipped, so writers need not check each call; whoever owns
// the device asks failed() at the end.
class ByteSink {
public:
    explicit ByteSink(QIODevice &device) : m_device(device) {}

    void write(const quint8 *data, qsizetype size);
    void writeByte(quint8 byte) { write(&byte, 1); }
    void writeLe16(quint16 value);

    bool failed() const { return m_failed; }

private:
    QIODevice &m_device;
    bool m_failed = false;
};
