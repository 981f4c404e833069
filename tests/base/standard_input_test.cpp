#include "base/picture_file.h"

#include <QByteArray>
#include <csignal>
#include <gtest/gtest.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

// A reader of GIFs alone.
bool isGif(QByteArrayView head) { return head.startsWith("GIF89a"); }

// Standard input as a pipe that another program fills with `size` bytes
// starting with `head` (zeros after it), while the test reads it. The
// writer stops, as such a program would, when the reader closes its end.
PictureFile::Read readPiped(const QByteArray &head, qint64 size)
{
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    const int keptInput = ::dup(STDIN_FILENO);
    ::dup2(ends[0], STDIN_FILENO);
    ::close(ends[0]);
    std::thread writer([fd = ends[1], head, size] {
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        const QByteArray zeros(1 << 20, '\0');
        for (qint64 written = 0; written < size;) {
            const QByteArray &chunk = written < head.size() ? head : zeros;
            const qint64 from = written < head.size() ? written : 0;
            const ssize_t got =
                ::write(fd, chunk.constData() + from, size_t(std::min(chunk.size() - from, size - written)));
            if (got <= 0)
                break;
            written += got;
        }
        ::close(fd);
    });
    PictureFile::Read read = PictureFile::readStandardInput(QStringLiteral("标准输入"), isGif);
    ::dup2(keptInput, STDIN_FILENO);
    ::close(keptInput);
    writer.join();
    return read;
}

TEST(StandardInput, IsReadWholeAsAFileWouldBe)
{
    const QByteArray bytes = QByteArray("GIF89a") + QByteArray(300000, 'x');
    const PictureFile::Read read = readPiped(bytes, bytes.size());
    EXPECT_FALSE(read.failure);
    EXPECT_EQ(read.bytes, bytes);
}

// The byte past the limit is what refuses it; the refusal names the stream.
TEST(StandardInput, MoreThanAFileMayHoldIsRefused)
{
    const PictureFile::Read read = readPiped("GIF89a", PictureFile::LimitBytes + 1);
    EXPECT_EQ(read.failure.kind, Failure::Kind::FileTooLarge);
    EXPECT_EQ(read.failure.path, QStringLiteral("标准输入"));
    EXPECT_TRUE(read.bytes.isEmpty());
}

// Junk piped in, endless or not, is refused once its head is in; a head too
// short to tell is left to the decoders.
TEST(StandardInput, AHeadNoReaderRecognisesIsReadNoFurther)
{
    const PictureFile::Read junk = readPiped({}, PictureFile::LimitBytes + 1);
    EXPECT_EQ(junk.failure.kind, Failure::Kind::NotSupported);
    EXPECT_EQ(junk.failure.path, QStringLiteral("标准输入"));
    EXPECT_TRUE(junk.bytes.isEmpty());

    const PictureFile::Read shortJunk = readPiped("JUNK", PictureFile::HeadBytes - 1);
    EXPECT_FALSE(shortJunk.failure);
    EXPECT_EQ(shortJunk.bytes.size(), PictureFile::HeadBytes - 1);
}

}  // namespace
