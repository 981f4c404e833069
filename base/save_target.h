#pragma once

#include "base/failure.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <optional>
#include <sys/stat.h>

// Where a file is to be written: the folder, held open, the name in it, and
// the regular file now there, if any. The path is walked a name at a time
// from a folder already open, and each link's text is read from the very
// link that was checked, so nothing swapped in on the way is followed.
//
// A link in a shared folder with the sticky bit (world-writable, as the
// system's temporary folder) is followed only when it is the caller's or the
// folder owner's: the kernel's rule for such links, kept whether or not the
// kernel keeps it. Another user's regular file or pipe there is refused as
// the kernel refuses opening it (in a group-writable sticky folder too).
class SaveTarget {
public:
    SaveTarget() = default;
    ~SaveTarget();
    SaveTarget(const SaveTarget &) = delete;
    SaveTarget &operator=(const SaveTarget &) = delete;

    // Walks path; a failure names it. Refuses what is not a regular file or
    // a new name, and a file the caller may not write.
    Failure find(const QString &path);

    int folder() const { return m_folder; }  // an O_PATH descriptor
    const QByteArray &name() const { return m_name; }
    // The file to be replaced: an O_PATH descriptor and its state.
    int existing() const { return m_existing; }
    const std::optional<struct stat> &old() const { return m_old; }
    // ENOENT from a call in the folder because the folder itself has gone.
    bool folderRemoved() const;

private:
    // Makes folder the one walked from; false when it is not open.
    bool enter(int folder);
    // Puts the names of the link's text before the rest, if it may be followed.
    Failure follow(int link, const struct stat &info, const QByteArray &name, QByteArrayList &rest);
    // The last name found: entry is what is there.
    Failure settle(int entry, const struct stat &info, const QByteArray &name);
    Failure failed(int error) const { return Failure::fromErrno(error, m_path); }

    int m_folder = -1;
    struct stat m_folderState {};
    QByteArray m_name;
    int m_existing = -1;
    std::optional<struct stat> m_old;
    QString m_path;
    int m_links = 0;
};
