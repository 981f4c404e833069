#include "base/off_thread_job.h"

#include "render/picture_levels.h"
#include "support/pictures.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Runs the event loop until done, or fails after 20 s.
void waitUntil(const std::function<bool()> &done) { EXPECT_TRUE(QTest::qWaitFor(done, 20000)); }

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
    waitUntil([&] { return !OffThreadJob::anyRunning(); });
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
    waitUntil([] { return !OffThreadJob::anyRunning(); });
    QCoreApplication::processEvents();
    EXPECT_EQ(handed, 0);
}

// A job that takes no notice of its cancel flag, held until the test lets it
// go; it tells what it saw once it ends. The wait's limit only keeps a
// failing test from hanging.
struct HeldJob {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic_bool ended{false};
    std::atomic_bool sawCancel{false};

    auto work()
    {
        return [this](const std::atomic_bool &cancelled) {
            released.wait_for(std::chrono::seconds(20));
            sawCancel = cancelled.load();
            ended = true;
            return 1;
        };
    }
    void letGo()
    {
        release.set_value();
        waitUntil([] { return !OffThreadJob::anyRunning(); });
        QCoreApplication::processEvents();
    }
};

// The next job starts at once beside the one it replaces, which is told to
// give up and whose result, when it comes, is dropped.
TEST(OffThreadJob, AReplacedJobIsLeftToEndOnItsOwn)
{
    QObject receiver;
    OffThreadJob job(&receiver);
    HeldJob held;
    std::vector<int> handed;
    job.start(held.work(), [&](int result) { handed.push_back(result); });
    job.start([](const std::atomic_bool &) { return 2; }, [&](int result) { handed.push_back(result); });
    EXPECT_FALSE(held.ended);
    waitUntil([&] { return !job.running(); });
    EXPECT_EQ(handed, std::vector<int>{2});
    EXPECT_TRUE(OffThreadJob::anyRunning());
    held.letGo();
    EXPECT_TRUE(held.sawCancel);
    EXPECT_EQ(handed, std::vector<int>{2});
}

// The object and its receiver go while the job runs: neither waits, and the
// result that comes later goes nowhere.
TEST(OffThreadJob, GoesWithoutWaitingAndHandsNothingToAReceiverGone)
{
    auto receiver = std::make_unique<QObject>();
    auto job = std::make_unique<OffThreadJob>(receiver.get());
    HeldJob held;
    int handed = 0;
    job->start(held.work(), [&](int) { ++handed; });
    job.reset();
    receiver.reset();
    EXPECT_FALSE(held.ended);
    held.letGo();
    EXPECT_TRUE(held.ended);
    EXPECT_TRUE(held.sawCancel);
    EXPECT_EQ(handed, 0);
}

}  // namespace
