#include "base/atomic_file.h"

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int MaxLinks = 40;  // the kernel's own limit on links in a path

// Eight bytes, so that it fits beside any name the file system allows.
QByteArray shortName()
{
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name(".t");
    for (int i = 0; i < 6; ++i)
        name += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters) - 1)];
    return name;
}

// Where the link at path points, relative to the link's folder.
QByteArray linkTarget(const QByteArray &path)
{
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t size = ::readlink(path.constData(), target.data(), size_t(target.size()));
    target.truncate(size < 0 ? 0 : size);
    const qsizetype slash = path.lastIndexOf('/');
    if (target.startsWith('/') || slash < 0)
        return target;
    return path.left(slash + 1) + target;
}

}  // namespace

AtomicFile::AtomicFile(QString path) : m_path(std::move(path)) {}

AtomicFile::~AtomicFile()
{
    m_device.reset();
    if (!m_temporaryName.isEmpty())
        ::unlinkat(m_folderFd, m_temporaryName.constData(), 0);
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

Failure AtomicFile::open()
{
    if (Failure refused = findTarget())
        return refused;
    if (Failure refused = makeTemporary())
        return refused;
    keepOwnerAndMode();
    m_device = std::make_unique<DescriptorDevice>(m_fd, m_path);
    return {};
}

Failure AtomicFile::commit()
{
    if (const Failure &writing = m_device->failure())
        return writing;
    if (::fdatasync(m_fd) != 0)
        return failed(errno);
    if (m_temporaryName.isEmpty())
        if (Failure refused = nameTemporary())
            return refused;
    if (::renameat(m_folderFd, m_temporaryName.constData(), m_folderFd, m_name.constData()) != 0)
        return failed(errno);
    m_temporaryName.clear();  // it is the target now
    return {};
}

Failure AtomicFile::findTarget()
{
    if (Failure refused = Failure::ofName(m_path))
        return refused;
    QByteArray target = QFile::encodeName(m_path);
    // What the kernel finds there, links followed its way: a link's text can
    // name no file at all, as /dev/stdout's does when it is a pipe.
    struct stat found {};
    if (::stat(target.constData(), &found) == 0 && !S_ISREG(found.st_mode))
        return Failure::notRegular(found.st_mode, m_path);
    for (int links = 0;; ++links) {
        struct stat info {};
        if (::lstat(target.constData(), &info) != 0) {
            if (errno != ENOENT)
                return failed(errno);
            break;  // a new file; a missing folder shows when it is opened
        }
        if (!S_ISLNK(info.st_mode)) {
            if (!S_ISREG(info.st_mode))
                return Failure::notRegular(info.st_mode, m_path);
            // The rename would replace even a file the user may not write,
            // wherever they may change the folder: refuse it as a write would.
            if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
                return failed(errno);
            m_old = info;
            break;
        }
        if (links == MaxLinks)
            return failed(ELOOP);
        target = linkTarget(target);
    }
    const qsizetype slash = target.lastIndexOf('/');
    m_folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
    m_name = target.mid(slash + 1);
    if (m_name.isEmpty())
        return {Failure::Kind::IsFolder, m_path, 0};
    if (m_name.size() > NAME_MAX)
        return failed(ENAMETOOLONG);
    return {};
}

Failure AtomicFile::makeTemporary()
{
    m_folderFd = ::open(m_folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_folderFd < 0)
        return errno == ENOENT ? Failure{Failure::Kind::FolderMissing, m_path, errno} : failed(errno);
    m_fd = ::openat(m_folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (m_fd >= 0)
        return {};
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return failed(errno);
    // No files without names here: a short temporary name from the start.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = shortName();
        m_fd = ::openat(m_folderFd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_temporaryName = name;
            return {};
        }
        if (errno != EEXIST)
            break;
    }
    return failed(errno);
}

Failure AtomicFile::nameTemporary()
{
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", m_fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = shortName();
        int linked = ::linkat(AT_FDCWD, self, m_folderFd, name.constData(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT)  // no /proc: the privileged way
            linked = ::linkat(m_fd, "", m_folderFd, name.constData(), AT_EMPTY_PATH);
        if (linked == 0) {
            m_temporaryName = name;
            return {};
        }
        if (errno != EEXIST)
            break;
    }
    return failed(errno);
}

// Best effort: a file system that cannot hold modes or owners gives the new
// file what it gives every file, as it did the old one.
void AtomicFile::keepOwnerAndMode() const
{
    if (!m_old)
        return;
    // The owner first: a change of owner clears the set-id bits of the mode.
    if (::geteuid() == 0) {
        [[maybe_unused]] const int owned = ::fchown(m_fd, m_old->st_uid, m_old->st_gid);
    }
    [[maybe_unused]] const int moded = ::fchmod(m_fd, m_old->st_mode & 07777);
}
