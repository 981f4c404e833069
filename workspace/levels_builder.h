#pragma once

#include "workspace/picture_levels.h"

#include <QObject>
#include <atomic>
#include <memory>
#include <thread>

// Builds a picture's levels on a thread of its own while the picture is
// already shown, and hands over the finished levels on the thread of the
// object: a half-built set is never shared.
class LevelsBuilder : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~LevelsBuilder() override;

    // Gives up any build still running and starts this one.
    void start(const QImage &picture);
    // Gives up the build running, if any, and waits until its memory is
    // released; nothing is handed over for it.
    void cancel();

signals:
    void built(const PictureLevels &levels);

private:
    std::thread m_thread;
    std::shared_ptr<std::atomic_bool> m_cancelled;
};
