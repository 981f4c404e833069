#include "base/picture_file.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes the descriptor however the read ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

Failure checkRegular(const struct stat &info, const QString &path)
{
    if (!S_ISREG(info.st_mode))
        return Failure::notRegular(info.st_mode, path);
    if (info.st_size > PictureFile::LimitBytes)
        return {Failure::Kind::FileTooLarge, path, 0};
    return {};
}

// Reads fd to its end; more than the limit is refused, and so is a head
// recognises refuses, where it is given (a shorter stream is left to the
// decoders, which refuse it alike). expected: the size it is likely to have.
PictureFile::Read readToEnd(int fd, qsizetype expected, const QString &path,
                            const PictureFile::Recognises &recognises = {})
{
    QByteArray bytes(expected + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() > PictureFile::LimitBytes)
                return {{}, {Failure::Kind::FileTooLarge, path, 0}};
            bytes.resize(std::min<qsizetype>(bytes.size() * 2 + 4096, PictureFile::LimitBytes + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {{}, Failure::fromErrno(errno, path)};
        if (got == 0)
            break;
        const bool headIn = filled < PictureFile::HeadBytes && filled + got >= PictureFile::HeadBytes;
        filled += got;
        if (headIn && recognises && !recognises(QByteArrayView(bytes.constData(), PictureFile::HeadBytes)))
            return {{}, {Failure::Kind::NotSupported, path, 0}};
    }
    bytes.truncate(filled);
    return {std::move(bytes), {}};
}

}  // namespace

PictureFile::Read PictureFile::read(const QString &path)
{
    if (Failure refused = Failure::ofName(path))
        return {{}, refused};
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    // The type first: opening a device can have effects of its own.
    if (::stat(name.constData(), &info) != 0)
        return {{}, Failure::fromErrno(errno, path)};
    if (Failure refused = checkRegular(info, path))
        return {{}, refused};

    // Not blocking, in case a pipe took the file's place since.
    const Descriptor fd(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0)
        return {{}, Failure::fromErrno(errno, path)};
    if (::fstat(fd.get(), &info) != 0)
        return {{}, Failure::fromErrno(errno, path)};
    if (Failure refused = checkRegular(info, path))
        return {{}, refused};

    // To the end, not to the size stat gave: the file may be growing.
    return readToEnd(fd.get(), qsizetype(info.st_size), path);
}

PictureFile::Read PictureFile::readStandardInput(const QString &name, const Recognises &recognises)
{
    return readToEnd(STDIN_FILENO, 0, name, recognises);
}
