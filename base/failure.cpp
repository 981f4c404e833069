/*
 * Sorts errno values, path names and file modes into kinds of Failure, each with the path it was
 * given. Only fromErrno keeps a system error; the other two store 0, and Kind::None when they find
 * nothing to refuse.
 */
#include "base/failure.h"

#include <cerrno>
#include <sys/stat.h>

Failure Failure::fromErrno(int error, const QString &path)
{
    // Where errors share a kind, the errno kept beside it still tells them apart, as ESTALE from
    // ETIMEDOUT.
    switch (error) {
    case ENOENT: return {Kind::NotFound, path, error};
    case ENOTDIR: return {Kind::NotAFolder, path, error};
    case EACCES:
    case EPERM: return {Kind::NoPermission, path, error};
    case EISDIR: return {Kind::IsFolder, path, error};
    case ELOOP: return {Kind::LinkLoop, path, error};
    case ENOSPC: return {Kind::DiskFull, path, error};
    case EDQUOT: return {Kind::QuotaExceeded, path, error};
    case EROFS: return {Kind::ReadOnlyDisk, path, error};
    case EIO: return {Kind::IoError, path, error};
    case ENOTCONN:
    case ESTALE:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case ECONNRESET: return {Kind::Disconnected, path, error};
    case EBUSY:
    case ETXTBSY: return {Kind::InUse, path, error};
    case EMLINK: return {Kind::TooManyLinks, path, error};
    case EXDEV: return {Kind::CrossDevice, path, error};
    case EINVAL:
    case EILSEQ: return {Kind::NameRejected, path, error};
    case EOPNOTSUPP:
    case ENOSYS: return {Kind::OperationNotSupported, path, error};
    case EFBIG: return {Kind::TooLargeForDisk, path, error};
    case ENOMEM: return {Kind::OutOfMemory, path, error};
    case ENAMETOOLONG: return {Kind::NameTooLong, path, error};
    default: return {Kind::SystemError, path, error};
    }
}

Failure Failure::ofName(const QString &path)
{
    // Decoding replaces bytes that are not UTF-8 with U+FFFD, after which the name no longer leads
    // back to the file.
    return {path.contains(QChar::ReplacementCharacter) ? Kind::NameNotUtf8 : Kind::None, path, 0};
}

// Only the type bits of mode count: 040755 gives IsFolder, 0100644 falls through to None.
Failure Failure::notRegular(unsigned mode, const QString &path)
{
    if (S_ISDIR(mode))
        return {Kind::IsFolder, path, 0};
    if (S_ISFIFO(mode))
        return {Kind::IsPipe, path, 0};
    if (S_ISSOCK(mode))
        return {Kind::IsSocket, path, 0};
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return {Kind::IsDevice, path, 0};
    return {Kind::None, path, 0};
}
