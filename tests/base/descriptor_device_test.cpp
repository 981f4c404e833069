#include "base/descriptor_device.h"

#include <QByteArray>
#include <csignal>
#include <gtest/gtest.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

void ignoreSignal(int) {}

// A face handed to a pipe whose reader takes a little at a time while the
// writer is interrupted again and again: the system stores part of a write
// or none of it (EINTR), and the device writes on until every byte is in.
TEST(DescriptorDevice, AWriteCutShortOrInterruptedGoesOnToItsLastByte)
{
    struct sigaction interrupt {
    }, kept{};
    interrupt.sa_handler = ignoreSignal;  // no SA_RESTART: a blocked write returns early
    ASSERT_EQ(::sigaction(SIGUSR1, &interrupt, &kept), 0);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);

    QByteArray bytes(1 << 20, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 13 % 253);
    const pthread_t writer = ::pthread_self();
    QByteArray read;
    std::thread reader([&read, fd = ends[0], writer] {
        char chunk[4096];
        for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) {
            read.append(chunk, got);
            ::pthread_kill(writer, SIGUSR1);
        }
    });
    DescriptorDevice device(ends[1], QStringLiteral("pipe"));
    const qint64 wrote = device.write(bytes);
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    ::sigaction(SIGUSR1, &kept, nullptr);

    EXPECT_EQ(wrote, bytes.size());
    EXPECT_FALSE(device.failure());
    EXPECT_EQ(read, bytes);
}

}  // namespace
