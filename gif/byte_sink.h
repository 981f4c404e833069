#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// Where the bytes of a GIF file go. They are gathered in memory and handed
// to the device a piece at a time, the last piece by finish(): a face (tens
// of KB) reaches the device in one write, a larger picture in pieces of
// about PieceBytes. The first failed hand-over is kept and every later write
// is skipped, so writers need not check each call; whoever owns the device
// asks failed() after finish().
class ByteSink {
public:
    static constexpr qsizetype PieceBytes = qsizetype{1} << 20;  // bytes

    explicit ByteSink(QIODevice &device) : m_device(device) {}

    void write(const quint8 *data, qsizetype size);
    void writeByte(quint8 byte) { write(&byte, 1); }
    void writeLe16(quint16 value);
    // Hands what is gathered to the device.
    void finish();

    bool failed() const { return m_failed; }

private:
    void handOver();

    QIODevice &m_device;
    QByteArray m_gathered;
    bool m_failed = false;
};
