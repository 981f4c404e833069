/*
 * Carries selected extended attributes from one open file to another. Names are listed and
 * filtered, then each value is read and set in turn, so one failure does not stop the rest. Both
 * readers ask for the size first, then fetch, and start over if the data outgrew the buffer. Only
 * the ACL's outcome reaches the caller.
 */
#include "base/file_attributes.h"

#include <QByteArray>
#include <QByteArrayList>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <sys/xattr.h>

namespace {

const QByteArray Acl = QByteArrayLiteral("system.posix_acl_access");

bool kept(const QByteArray &name) { return name == Acl || name.startsWith("user.") || name.startsWith("security."); }

// The names of the attributes at path; none when they cannot be listed.
QByteArrayList namesAt(const char *path)
{
    for (;;) {
        const ssize_t size = ::listxattr(path, nullptr, 0);
        if (size <= 0)
            return {};
        QByteArray list(size, Qt::Uninitialized);
        const ssize_t got = ::listxattr(path, list.data(), size_t(list.size()));
        if (got >= 0) {
            list.truncate(got);
            // Each name ends in a NUL: "user.a\0user.b\0" would otherwise split into three names,
            // the last empty.
            if (list.endsWith('\0'))
                list.chop(1);
            return list.split('\0');
        }
        if (errno != ERANGE)  // grown since: ask again
            return {};
    }
}

// The attribute's value; nullopt when it cannot be read.
std::optional<QByteArray> valueAt(const char *path, const QByteArray &name)
{
    for (;;) {
        const ssize_t size = ::getxattr(path, name.constData(), nullptr, 0);
        if (size < 0)
            return std::nullopt;
        QByteArray value(size, Qt::Uninitialized);
        const ssize_t got = ::getxattr(path, name.constData(), value.data(), size_t(value.size()));
        if (got >= 0) {
            value.truncate(got);
            return value;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
}

}  // namespace

bool fileAttributes::copy(int from, int to)
{
    // The xattr calls on descriptors refuse an O_PATH one, hence the path. The longest int makes
    // it 26 bytes with its NUL.
    char source[32];
    std::snprintf(source, sizeof source, "/proc/self/fd/%d", from);
    bool aclKept = true;
    for (const QByteArray &name : namesAt(source)) {
        if (!kept(name))
            continue;
        const std::optional<QByteArray> value = valueAt(source, name);
        // Flags 0 creates the attribute or replaces one already there.
        const bool copied =
            value && ::fsetxattr(to, name.constData(), value->constData(), size_t(value->size()), 0) == 0;
        if (name == Acl && !copied)
            aclKept = false;
    }
    return aclKept;
}
