#include "base/atomic_file.h"

#include "base/file_attributes.h"
#include "base/temporary_name.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int Attempts = 100;  // names tried before giving up on EEXIST

// Whether the new file lets in anyone the old one kept out: a permission bit
// the old mode did not have, or, had the owner not been kept, the group's
// bits given to another group.
bool widened(const struct stat &old, const struct stat &now)
{
    if ((now.st_mode & 07777 & ~old.st_mode) != 0)
        return true;
    return now.st_gid != old.st_gid && (now.st_mode & 070) != 0 && ::geteuid() == 0;
}

}  // namespace

AtomicFile::AtomicFile(QString path, UnnamedFiles unnamed) : m_path(std::move(path)), m_unnamed(unnamed) {}

AtomicFile::~AtomicFile()
{
    m_device.reset();
    if (!m_temporaryName.isEmpty())
        ::unlinkat(m_target.folder(), m_temporaryName.constData(), 0);
    if (m_fd >= 0)
        ::close(m_fd);
}

Failure AtomicFile::open()
{
    if (Failure refused = m_target.find(m_path))
        return refused;
    TemporaryName(m_target.name()).removeStale(m_target.folder());
    if (Failure refused = makeTemporary())
        return refused;
    if (Failure refused = keepWhatTheUserHad())
        return refused;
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
    if (::renameat(m_target.folder(), m_temporaryName.constData(), m_target.folder(), m_target.name().constData()) != 0)
        return failed(errno);
    m_temporaryName.clear();  // it is the target now
    syncFolder();
    return {};
}

Failure AtomicFile::makeTemporary()
{
    m_fd = openUnnamed();
    if (m_fd >= 0)
        return {};
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return failed(errno);
    // No files without names here: a name from the start.
    const TemporaryName names(m_target.name());
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        const QByteArray name = names.make();
        m_fd = ::openat(m_target.folder(), name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_temporaryName = name;
            return {};
        }
        if (errno != EEXIST)
            break;
    }
    return failed(errno);
}

int AtomicFile::openUnnamed() const
{
    if (m_unnamed == UnnamedFiles::Refused) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return ::openat(m_target.folder(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

Failure AtomicFile::nameTemporary()
{
    const TemporaryName names(m_target.name());
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", m_fd);
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        const QByteArray name = names.make();
        int linked = ::linkat(AT_FDCWD, self, m_target.folder(), name.constData(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT && !m_target.folderRemoved())  // no /proc: the privileged way
            linked = ::linkat(m_fd, "", m_target.folder(), name.constData(), AT_EMPTY_PATH);
        if (linked == 0) {
            m_temporaryName = name;
            return {};
        }
        if (errno != EEXIST)
            break;
    }
    return failed(errno);
}

// The owner first: a change of owner clears the set-id bits of the mode;
// the mode last, as setting an ACL sets the mode's bits from it.
Failure AtomicFile::keepWhatTheUserHad() const
{
    const std::optional<struct stat> &old = m_target.old();
    if (!old)
        return {};
    if (::geteuid() == 0) {
        [[maybe_unused]] const int owned = ::fchown(m_fd, old->st_uid, old->st_gid);
    }
    const bool aclKept = fileAttributes::copy(m_target.existing(), m_fd);
    [[maybe_unused]] const int moded = ::fchmod(m_fd, old->st_mode & 07777);
    struct stat now {};
    if (!aclKept || ::fstat(m_fd, &now) != 0 || widened(*old, now))
        return {Failure::Kind::AccessNotKept, m_path, 0};
    return {};
}

// Best effort: the face is in place; a folder that cannot be opened for
// reading, or a file system that cannot sync one, keeps the rename as it
// keeps any other.
void AtomicFile::syncFolder() const
{
    const int folder = ::openat(m_target.folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    [[maybe_unused]] const int synced = ::fsync(folder);
    ::close(folder);
}

Failure AtomicFile::failed(int error) const
{
    if (error == ENOENT && m_target.folderRemoved())
        return {Failure::Kind::FolderRemoved, m_path, error};
    return Failure::fromErrno(error, m_path);
}
