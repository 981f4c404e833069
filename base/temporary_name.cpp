#include "base/temporary_name.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr int RandomLetters = 6;
const QByteArray Suffix = QByteArrayLiteral(".tmp");
// ".", ".tessaly-", a pid of up to 10 digits, "-", the letters, ".tmp".
constexpr qsizetype Room = NAME_MAX - (1 + 9 + 10 + 1 + RandomLetters + 4);

// The first bytes of name, at most size, not cutting a UTF-8 sequence.
QByteArray cut(const QByteArray &name, qsizetype size)
{
    if (name.size() <= size)
        return name;
    while (size > 0 && (uchar(name[size]) & 0xC0) == 0x80)
        --size;
    return name.left(size);
}

bool running(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

}  // namespace

TemporaryName::TemporaryName(const QByteArray &target)
    : m_prefix('.' + cut(target, Room) + QByteArrayLiteral(".tessaly-"))
{
}

QByteArray TemporaryName::make() const
{
    QByteArray name = m_prefix + QByteArray::number(::getpid()) + '-';
    for (int i = 0; i < RandomLetters; ++i)
        name += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters) - 1)];
    return name + Suffix;
}

void TemporaryName::removeStale(int folder) const
{
    // Best effort: a folder the caller may not list keeps what it holds.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR *entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    while (const dirent *entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        struct stat info {};
        if (isStale(name) && ::fstatat(listing, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
            ::unlinkat(listing, entry->d_name, 0);
    }
    ::closedir(entries);
}

// Of this target, with a pid of a process that is no more.
bool TemporaryName::isStale(const QByteArray &name) const
{
    if (!name.startsWith(m_prefix) || !name.endsWith(Suffix))
        return false;
    const QByteArray rest = name.mid(m_prefix.size());
    const qsizetype dash = rest.indexOf('-');
    if (dash < 1 || rest.size() != dash + 1 + RandomLetters + Suffix.size())
        return false;
    const QByteArray digits = rest.left(dash);
    if (digits.size() > 10 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const qlonglong pid = digits.toLongLong();
    return pid > 0 && pid <= INT_MAX && !running(pid_t(pid));
}
