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
// One press starts at most one move. A platform move owns the drag until the
// next press: it ends with a release the window may see before or after
// motion events still queued, and a second request would make the window
// manager carry the window with no button held.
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

    // A press of any button at pressPosition: the move of the last press, if
    // any, is over, and the next begin() may start one.
    void press(QPointF pressPosition);
    // Starts a move for the press under way, unless one was already started
    // for it.
    void begin();
    // While the window follows the pointer itself: puts it under position.
    void follow(QPointF position);
    void end();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    bool m_started = false;  // a move was started for the press under way
    bool m_following = false;
    QPoint m_offset;  // press point minus the window's position
    QPointF m_press;  // where the press under way was
};
