#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

// Acts on the modal windows as they come up, one step each: a step runs
// when a modal window shows that is not the one the step before acted on
// (a nested message box, or its dialog again once that box has gone).
class ModalScript {
public:
    using Step = std::function<void(QWidget *)>;

    explicit ModalScript(std::vector<Step> steps) : m_steps(std::move(steps)) { poll(); }
    ~ModalScript() { EXPECT_EQ(m_next, m_steps.size()) << "not every step ran"; }

private:
    void poll()
    {
        if (m_next == m_steps.size())
            return;
        // Scheduled before the step runs: a step may block in a nested loop.
        QTimer::singleShot(10, &m_context, [this] { poll(); });
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == m_last || !modal->isVisible())
            return;
        m_last = modal;
        m_steps[m_next++](modal);
    }

    QObject m_context;  // cancels the pending poll when the script ends
    std::vector<Step> m_steps;
    size_t m_next = 0;
    QPointer<QWidget> m_last;
};
