#include "base/save_target.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int MaxLinks = 40;  // the kernel's own limit on links in a path

// The names along path, empty ones left out. A final slash leaves a "." at
// the end, so that only a folder can be found there.
QByteArrayList namesOf(const QByteArray &path)
{
    QByteArrayList names;
    for (const QByteArray &name : path.split('/'))
        if (!name.isEmpty())
            names += name;
    if (path.endsWith('/'))
        names += QByteArrayLiteral(".");
    return names;
}

bool sticky(const struct stat &folder) { return (folder.st_mode & S_ISVTX) != 0; }

bool trusted(const struct stat &folder, const struct stat &entry)
{
    return entry.st_uid == ::geteuid() || entry.st_uid == folder.st_uid;
}

// fs.protected_symlinks = 1.
bool mayFollow(const struct stat &folder, const struct stat &link)
{
    return !sticky(folder) || (folder.st_mode & S_IWOTH) == 0 || trusted(folder, link);
}

// fs.protected_regular = 2 and fs.protected_fifos = 1, Debian's defaults.
bool planted(const struct stat &folder, const struct stat &entry)
{
    if (!sticky(folder) || trusted(folder, entry))
        return false;
    if (S_ISREG(entry.st_mode))
        return (folder.st_mode & (S_IWOTH | S_IWGRP)) != 0;
    return S_ISFIFO(entry.st_mode) && (folder.st_mode & S_IWOTH) != 0;
}

// The text of the link open at fd (O_PATH | O_NOFOLLOW); empty on failure.
QByteArray linkText(int fd)
{
    QByteArray text(PATH_MAX, Qt::Uninitialized);
    const ssize_t size = ::readlinkat(fd, "", text.data(), size_t(text.size()));
    text.truncate(size < 0 ? 0 : size);
    return text;
}

}  // namespace

SaveTarget::~SaveTarget()
{
    if (m_existing >= 0)
        ::close(m_existing);
    if (m_folder >= 0)
        ::close(m_folder);
}

bool SaveTarget::folderRemoved() const
{
    struct stat info {};
    return ::fstat(m_folder, &info) == 0 && info.st_nlink == 0;
}

Failure SaveTarget::find(const QString &path)
{
    m_path = path;
    if (Failure refused = Failure::ofName(path))
        return refused;
    const QByteArray text = QFile::encodeName(path);
    if (text.isEmpty())
        return failed(ENOENT);
    if (!enter(::open(text.startsWith('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC)))
        return failed(errno);
    QByteArrayList rest = namesOf(text);
    for (;;) {
        const QByteArray name = rest.takeFirst();
        const int entry = ::openat(m_folder, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (entry < 0 && errno == ENOENT) {
            if (!rest.isEmpty())
                return {Failure::Kind::FolderMissing, m_path, ENOENT};
            m_name = name;  // a new file
            return {};
        }
        if (entry < 0)
            return failed(errno);
        struct stat info {};
        if (::fstat(entry, &info) != 0) {
            const int error = errno;
            ::close(entry);
            return failed(error);
        }
        if (S_ISLNK(info.st_mode)) {
            const Failure refused = follow(entry, info, name, rest);
            ::close(entry);
            if (refused)
                return refused;
        } else if (rest.isEmpty()) {
            return settle(entry, info, name);
        } else if (!S_ISDIR(info.st_mode)) {
            ::close(entry);
            return failed(ENOTDIR);
        } else if (!enter(entry)) {
            return failed(errno);
        }
    }
}

bool SaveTarget::enter(int folder)
{
    if (m_folder >= 0)
        ::close(m_folder);
    m_folder = folder;
    return folder >= 0 && ::fstat(folder, &m_folderState) == 0;
}

Failure SaveTarget::follow(int link, const struct stat &info, const QByteArray &name, QByteArrayList &rest)
{
    if (++m_links > MaxLinks)
        return failed(ELOOP);
    if (!mayFollow(m_folderState, info))
        return {Failure::Kind::ForeignLink, m_path, 0};
    // What the kernel finds there: a link's text can name no file at all,
    // as /dev/stdout's does when it is a pipe.
    struct stat found {};
    if (rest.isEmpty() && ::fstatat(m_folder, name.constData(), &found, 0) == 0 && !S_ISREG(found.st_mode))
        return Failure::notRegular(found.st_mode, m_path);
    const QByteArray text = linkText(link);
    if (text.isEmpty())
        return failed(ENOENT);
    if (text.startsWith('/') && !enter(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)))
        return failed(errno);
    rest = namesOf(text) + rest;
    return {};
}

Failure SaveTarget::settle(int entry, const struct stat &info, const QByteArray &name)
{
    m_name = name;
    m_existing = entry;
    if (planted(m_folderState, info))
        return {Failure::Kind::ForeignFile, m_path, 0};
    if (!S_ISREG(info.st_mode))
        return Failure::notRegular(info.st_mode, m_path);
    // The rename would replace even a file the user may not write, wherever
    // they may change the folder: refuse it as a write would.
    if (::faccessat(entry, "", W_OK, AT_EACCESS | AT_EMPTY_PATH) != 0)
        return failed(errno);
    m_old = info;
    return {};
}
