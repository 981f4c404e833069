#include "workspace/levels_builder.h"

LevelsBuilder::~LevelsBuilder() { cancel(); }

void LevelsBuilder::start(const QImage &picture)
{
    cancel();
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    m_cancelled = cancelled;
    // The object waits for the thread before it goes, so the thread may
    // post to it; a build cancelled after it posted is dropped on arrival.
    m_thread = std::thread([this, picture, cancelled] {
        PictureLevels levels = PictureLevels::build(picture, cancelled.get());
        if (cancelled->load())
            return;
        QMetaObject::invokeMethod(
            this,
            [this, levels = std::move(levels), cancelled] {
                if (!cancelled->load())
                    emit built(levels);
            },
            Qt::QueuedConnection);
    });
}

void LevelsBuilder::cancel()
{
    if (m_cancelled)
        m_cancelled->store(true);
    if (m_thread.joinable())
        m_thread.join();
    m_cancelled.reset();
}
