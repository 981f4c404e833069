/*
 * Ties a tmpfs mount to an object's lifetime, keeping a refused mount as text, so callers check
 * mounted() before relying on the other methods.
 */
#include "support/tmpfs.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/statvfs.h>

Tmpfs::Tmpfs(const QString &at, const char *options) : m_path(at)
{
    QDir().mkpath(at);
    if (mount("tmpfs", qPrintable(at), "tmpfs", MS_NOSUID | MS_NODEV, options) == 0)
        m_mounted = true;
    else
        m_refusal = QString::fromLocal8Bit(std::strerror(errno));
}

Tmpfs::~Tmpfs()
{
    // Detaching works even while a file on the mount is still open.
    if (m_mounted)
        umount2(qPrintable(m_path), MNT_DETACH);
}

bool Tmpfs::makeReadOnly() const
{
    // A remount replaces the flags, so nosuid and nodev are repeated to keep them.
    return mount("tmpfs", qPrintable(m_path), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}

bool Tmpfs::leaveFree(qint64 left) const
{
    struct statvfs info {};
    if (statvfs(QFile::encodeName(m_path).constData(), &info) != 0)
        return false;
    const qint64 block = qint64(info.f_bsize);
    // With 16 free blocks of 4096 bytes and left at 10000, two blocks stay free and 14 are
    // written, 57344 bytes.
    const qint64 fill = (qint64(info.f_bavail) - left / block) * block;
    QFile filler(m_path + "/filler");
    return filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && filler.write(QByteArray(fill, 'x')) == fill;
}
