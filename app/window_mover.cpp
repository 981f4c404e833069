/*
 * Turns mouse events on the handles into a window move. A press resets the state, a motion with
 * only the left button held calls begin(), and follow() moves the window only after the platform's
 * move was refused.
 */
#include "app/window_mover.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

WindowMover::WindowMover(QWidget *window) : QObject(window), m_window(window) {}

void WindowMover::addHandle(QWidget *handle) { handle->installEventFilter(this); }

void WindowMover::press(QPointF pressPosition)
{
    m_press = pressPosition;
    m_started = false;
    m_following = false;
}

void WindowMover::begin()
{
    if (m_started)
        return;
    m_started = true;
    QWindow *window = m_window->windowHandle();
    if (window && window->startSystemMove())
        return;
    // Pressed at (110, 60) with the window at (100, 50), the offset is (10, 10); a pointer at
    // (150, 80) then puts the window at (140, 70).
    m_offset = m_press.toPoint() - m_window->pos();
    m_following = true;
}

void WindowMover::follow(QPointF position)
{
    if (m_following)
        m_window->move(position.toPoint() - m_offset);
}

void WindowMover::end() { m_following = false; }

bool WindowMover::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: press(static_cast<QMouseEvent *>(event)->globalPosition()); break;
    case QEvent::MouseMove: {
        const auto *move = static_cast<QMouseEvent *>(event);
        if (move->buttons() == Qt::LeftButton)
            begin();
        follow(move->globalPosition());
        break;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            end();
        break;
    default: return false;
    }
    // The handle's own mouse handlers do not get the events that reach this point.
    event->accept();
    return true;
}
