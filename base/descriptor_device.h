#pragma once

#include "base/failure.h"

#include <QIODevice>
#include <QString>

// A write-only device over a file descriptor it does not own. Every write
// goes straight to the system and is checked to its last byte; the first
// failure is kept with the system's error, and later writes are refused.
// Standard output and the temporary file of a save both write through it.
class DescriptorDevice : public QIODevice {
    Q_OBJECT
public:
    // name: what a failure names (the path, or "-" for standard output).
    DescriptorDevice(int fd, QString name);

    bool isSequential() const override { return true; }
    const Failure &failure() const { return m_failure; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    int m_fd;
    Failure m_failure;
};
