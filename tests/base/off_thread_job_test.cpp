#include "base/off_thread_job.h"

#include "support/pictures.h"
#include "render/picture_levels.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

void waitUntil(const std::function<bool()> &done)
{
    for (int i = 0; i < 2000 && !done(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A job started over a running one replaces it: only the last one's result
// arrives, whole, on the receiver's thread.
TEST(OffThreadJob, HandsOverTheResultOfTheLastJobOnly)
{
    QObject receiver;
    OffThreadJob job(&receiver);
    std::vector<PictureLevels> handed;
    const auto build = [](const QImage &picture) {
        return [picture](const std::atomic_bool &cancelled) { return PictureLevels::build(picture, &cancelled); };
    };
    const auto keep = [&](const PictureLevels &levels) {
        EXPECT_EQ(QThread::currentThread(), receiver.thread());
        handed.push_back(levels);
    };
    const QImage second = flatPicture(QSize(301, 97), qRgb(200, 100, 50));
    job.start(build(flatPicture(QSize(3000, 2000), qRgb(10, 20, 30))), keep);
    job.start(build(second), keep);
    EXPECT_TRUE(job.running());
    waitUntil([&] { return !job.running(); });
    job.wait();
    QCoreApplication::processEvents();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].picture().cacheKey(), second.cacheKey());
    EXPECT_TRUE(handed[0].complete());
    EXPECT_EQ(handed[0].level(2).pixel(0, 0), qRgb(200, 100, 50));
}

TEST(OffThreadJob, ACancelledJobHandsOverNothing)
{
    QObject receiver;
    OffThreadJob job(&receiver);
    int handed = 0;
    job.start([](const std::atomic_bool &) { return 1; }, [&](int) { ++handed; });
    job.cancel();
    EXPECT_FALSE(job.running());
    job.wait();
    QCoreApplication::processEvents();
    EXPECT_EQ(handed, 0);
}

}  // namespace
