#pragma once

#include <QString>
#include <gtest/gtest.h>

// A small tmpfs mounted at a new folder for as long as the object lives: a
// full disk or a read-only one on demand, which permissions cannot give to
// root.
class Tmpfs {
public:
    // options: the mount's, such as "size=64k".
    Tmpfs(const QString &at, const char *options);
    ~Tmpfs();
    Tmpfs(const Tmpfs &) = delete;
    Tmpfs &operator=(const Tmpfs &) = delete;

    bool mounted() const { return m_mounted; }
    // Why the mount was refused.
    const QString &refusal() const { return m_refusal; }
    bool makeReadOnly() const;
    // Fills the disk with a file named "filler" until no more than left bytes
    // (rounded down to whole blocks) are free; false where it could not.
    bool leaveFree(qint64 left) const;

private:
    QString m_path;
    bool m_mounted = false;
    QString m_refusal;
};

// Mounting takes root (or CAP_SYS_ADMIN); elsewhere the case is skipped.
#define SKIP_UNLESS_MOUNTED(fs)                                                                                        \
    if (!(fs).mounted())                                                                                               \
    GTEST_SKIP() << "mounting a tmpfs was refused (" << qPrintable((fs).refusal()) << "): run as root"                 \
                 << " to cover this case"
