#pragma once

#include <QMouseEvent>
#include <QWidget>

// A click is a press and a release of the left button over the same element.
// Qt delivers the release to the pressed widget wherever the pointer is, so
// the release only has to land inside the widget again.
class ClickTracker {
public:
    void press(const QMouseEvent &event)
    {
        if (event.button() == Qt::LeftButton)
            m_armed = true;
    }

    // True when this release completes a click on the widget.
    bool release(const QMouseEvent &event, const QWidget &widget)
    {
        if (event.button() != Qt::LeftButton)
            return false;
        const bool click = m_armed && widget.rect().contains(event.position().toPoint());
        m_armed = false;
        return click;
    }

private:
    bool m_armed = false;
};
