#pragma once

#include "base/descriptor_device.h"
#include "base/failure.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <sys/stat.h>

// Replaces a file whole or not at all. The bytes go to a file without a
// name in the target's folder (a short temporary name where the file system
// has no such files); only when every write and the sync have succeeded is
// it named and renamed over the target. Until then the old file is
// untouched, and a failure, or the process dying, leaves nothing behind.
//
// The target is a new name or a regular file; a link is followed to the
// file it names. A folder, pipe, device, socket or link loop is refused
// before anything is written, and so is a file the user may not write. A
// replaced file keeps its mode, and, when root saves, its owner and group.
class AtomicFile {
public:
    explicit AtomicFile(QString path);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Checks the target and makes the temporary file.
    Failure open();
    // Where the bytes go, between open() and commit().
    QIODevice &device() { return *m_device; }
    // Syncs the bytes and puts the file in the target's place.
    Failure commit();

private:
    Failure findTarget();
    Failure makeTemporary();
    Failure nameTemporary();
    void keepOwnerAndMode() const;
    Failure failed(int error) const { return Failure::fromErrno(error, m_path); }

    QString m_path;
    QByteArray m_folder;  // of the target, links followed
    QByteArray m_name;  // the target's name in m_folder
    std::optional<struct stat> m_old;  // the file replaced, if any
    int m_folderFd = -1;
    int m_fd = -1;
    QByteArray m_temporaryName;  // empty while the file has no name
    std::unique_ptr<DescriptorDevice> m_device;
};
