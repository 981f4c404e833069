#pragma once

#include "base/descriptor_device.h"
#include "base/failure.h"
#include "base/save_target.h"

#include <QByteArray>
#include <QString>
#include <memory>

// Replaces a file whole or not at all. The bytes go to a file without a
// name in the target's folder; only when every write and the sync have
// succeeded is it named and renamed over the target, and the folder synced
// so that the rename outlasts a power cut. Until then the old file is
// untouched, and a failure leaves nothing behind.
//
// Where the file system has no files without names (FUSE, FAT) the
// temporary is named from the start, ".<target>.tessaly-<pid>-<random>.tmp",
// so that a save killed midway leaves a file that says whose it was: the
// next save to the same target removes the caller's own such files of
// processes no longer running, and never anyone else's.
//
// The target is a new name or a regular file, found as SaveTarget walks the
// path; what it refuses is refused before anything is written. A replaced
// file keeps its mode, its ACL and its user and security attributes, and,
// when root saves, its owner and group; where the file system cannot hold
// them the new file gets what it gives every file, as the old one got, but
// a new file that would let in more than the old one did is refused.
//
// After the rename the face is in place whatever follows: a failed sync of
// the folder is not reported, as the save has happened.
class AtomicFile {
public:
    enum class UnnamedFiles {
        AsTheFileSystemHas,
        Refused,  // as by a file system without them, to drive that path in tests
    };

    explicit AtomicFile(QString path, UnnamedFiles unnamed = UnnamedFiles::AsTheFileSystemHas);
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
    Failure makeTemporary();
    int openUnnamed() const;
    Failure nameTemporary();
    Failure keepWhatTheUserHad() const;
    void syncFolder() const;
    Failure failed(int error) const;

    QString m_path;
    UnnamedFiles m_unnamed;
    SaveTarget m_target;
    int m_fd = -1;
    QByteArray m_temporaryName;  // empty while the file has no name
    std::unique_ptr<DescriptorDevice> m_device;
};
