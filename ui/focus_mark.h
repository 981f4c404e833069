#pragma once

#include "ui/colours.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QWidget>

// The mark of the element that has the keyboard focus, shown once the
// keyboard has moved the focus there (and again when its window comes
// back), not for the focus a window gives its first element when it opens.
class FocusMark {
public:
    void focusIn(const QFocusEvent &event)
    {
        const Qt::FocusReason reason = event.reason();
        m_byKeyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                       (m_byKeyboard && reason == Qt::ActiveWindowFocusReason);
    }

    void focusOut(const QFocusEvent &event)
    {
        if (event.reason() != Qt::ActiveWindowFocusReason && event.reason() != Qt::PopupFocusReason)
            m_byKeyboard = false;
    }

    bool shownOn(const QWidget &widget) const { return m_byKeyboard && widget.hasFocus(); }

    // A dotted line one logical pixel wide just inside rect, in the circle
    // frame's blue.
    static void paint(QPainter &painter, const QRect &rect)
    {
        painter.save();
        painter.setPen(QPen(colours::FrameBlue, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect.adjusted(1, 1, -2, -2));
        painter.restore();
    }

private:
    bool m_byKeyboard = false;
};
