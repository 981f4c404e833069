#pragma once

#include <QObject>
#include <atomic>
#include <memory>
#include <thread>

// Runs one job at a time on a thread of its own and hands its result to a
// function run on the receiver's thread. A job cancelled before its result
// is handed over hands nothing over: what it built is never shared half
// done. The receiver must outlive the object (make it a member of the
// receiver): the object waits for its thread when it goes.
class OffThreadJob {
public:
    explicit OffThreadJob(QObject *receiver) : m_receiver(receiver) {}
    ~OffThreadJob()
    {
        cancel();
        wait();
    }
    OffThreadJob(const OffThreadJob &) = delete;
    OffThreadJob &operator=(const OffThreadJob &) = delete;

    // work(const std::atomic_bool &cancelled) runs on the thread and may give
    // up once cancelled is set; done(result) runs on the receiver's thread.
    // A job still running is cancelled and waited for first.
    template <class Work, class Done>
    void start(Work work, Done done)
    {
        cancel();
        wait();
        auto over = std::make_shared<std::atomic_bool>(false);
        m_over = over;
        m_thread = std::thread([receiver = m_receiver, over, work, done] {
            auto result = work(*over);
            if (over->load())
                return;
            QMetaObject::invokeMethod(
                receiver,
                [over, done, result] {
                    if (!over->exchange(true))
                        done(result);
                },
                Qt::QueuedConnection);
        });
    }

    // From now on nothing is handed over for the job running, if any; its
    // thread ends on its own, and is waited for by the next start.
    void cancel()
    {
        if (m_over)
            m_over->store(true);
    }
    // Waits for the thread of the last job.
    void wait()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    // A job was started and its result is still to be handed over.
    bool running() const { return m_over && !m_over->load(); }

private:
    QObject *m_receiver;
    std::thread m_thread;
    std::shared_ptr<std::atomic_bool> m_over;  // cancelled or handed over
};
