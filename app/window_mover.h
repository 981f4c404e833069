#pragma once

#include <QObject>
#include <QPoint>
#include <QPointF>

class QWidget;

// Moves a frameless window with the pointer. The platform's interactive move
// is asked for first, as if the press were on a title bar; where it refuses
// (no window manager), the window follows the pointer itself, keeping the
// press point under it.
//
// Positions are global, in logical screen pixels.
class WindowMover : public QObject {
    Q_OBJECT

public:
    explicit WindowMover(QWidget *window);

    // Makes a drag handle of the widget: moving over it with the left button
    // alone held starts a move. The handle's presses go no further, so they
    // do not count as presses on the window's surface.
    void addHandle(QWidget *handle);

    // Starts a move for the press under way, pressed at pressPosition. The
    // platform's move sends a release at once and needs nothing more.
    void begin(QPointF pressPosition);
    // While the window follows the pointer itself: puts it under position.
    void follow(QPointF position);
    void end();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    bool m_following = false;
    QPoint m_offset;  // press point minus the window's position
    QPointF m_handlePress;  // where the last press on a handle was
};
