#pragma once

#include <QObject>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

// Runs one job at a time on a thread of its own and hands its result to a
// function run on the receiver's thread. A job cancelled, replaced by the
// next one or still running when the object goes is abandoned: its cancel
// flag is set, nothing is handed over, what it built is never shared half
// done, and nobody waits for it. Its thread owns everything the job uses and
// drops the result when it ends. The receiver must outlive the object (make
// it a member of the receiver).
class OffThreadJob {
public:
    explicit OffThreadJob(QObject *receiver) : m_receiver(receiver) {}
    ~OffThreadJob() { cancel(); }
    OffThreadJob(const OffThreadJob &) = delete;
    OffThreadJob &operator=(const OffThreadJob &) = delete;

    // work(const std::atomic_bool &cancelled) runs on the thread and may give
    // up once cancelled is set; done(result) runs on the receiver's thread.
    // A job still running is abandoned first.
    template <class Work, class Done>
    void start(Work work, Done done)
    {
        cancel();
        auto job = std::make_shared<Job>(m_receiver);
        m_job = job;
        threadsLeft().fetch_add(1);
        std::thread([job = std::move(job), work = std::move(work), done = std::move(done)]() mutable {
            run(std::move(job), std::move(work), std::move(done));
            // Last: what the job held is gone by now.
            threadsLeft().fetch_sub(1);
        }).detach();
    }

    // From now on nothing is handed over for the job running, if any, and
    // its cancel flag is set; its thread ends on its own.
    void cancel()
    {
        if (!m_job)
            return;
        const std::lock_guard lock(m_job->mutex);
        m_job->over.store(true);
        m_job->receiver = nullptr;
    }
    // A job was started and its result is still to be handed over.
    bool running() const { return m_job && !m_job->over.load(); }

    // Whether the thread of any job, abandoned or not, has still to end.
    // Such a thread must not meet the teardown of the application and of
    // the program's statics: a program that ends while one runs leaves with
    // std::_Exit.
    static bool anyRunning() { return threadsLeft().load() > 0; }

private:
    struct Job {
        explicit Job(QObject *to) : receiver(to) {}
        // Cancelled, or handed over: the work's cancel flag too.
        std::atomic_bool over{false};
        // Held while a result is posted, so that the receiver cannot go
        // meanwhile; null once the job is abandoned.
        std::mutex mutex;
        QObject *receiver;
    };

    static std::atomic<int> &threadsLeft()
    {
        static std::atomic<int> count{0};
        return count;
    }

    // The body of the job's thread; its arguments, and with them all the job
    // held, are gone when it returns.
    template <class Work, class Done>
    static void run(std::shared_ptr<Job> job, Work work, Done done)
    {
        auto result = work(job->over);
        const std::lock_guard lock(job->mutex);
        if (!job->receiver)
            return;
        QMetaObject::invokeMethod(
            job->receiver,
            [job, done = std::move(done), result = std::move(result)] {
                if (!job->over.exchange(true))
                    done(result);
            },
            Qt::QueuedConnection);
    }

    QObject *m_receiver;
    std::shared_ptr<Job> m_job;
};
