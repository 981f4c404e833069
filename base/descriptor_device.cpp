/*
 * Repeats write(2) until a block is stored whole, carrying on after short writes and signals;
 * AtomicFile::commit() reads the failure kept here before it syncs.
 */
#include "base/descriptor_device.h"

#include <cerrno>
#include <unistd.h>

DescriptorDevice::DescriptorDevice(int fd, QString name) : m_fd(fd)
{
    m_failure.path = std::move(name);
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 DescriptorDevice::writeData(const char *data, qint64 size)
{
    if (m_failure)
        return -1;
    qint64 done = 0;
    while (done < size) {
        const ssize_t wrote = ::write(m_fd, data + done, size_t(size - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            // A write that stores nothing without an error means no room.
            m_failure = Failure::fromErrno(wrote < 0 ? errno : ENOSPC, m_failure.path);
            return -1;
        }
        // A short write: with 60 of 100 bytes stored, the next round passes data + 60 and 40.
        done += wrote;
    }
    return done;
}
