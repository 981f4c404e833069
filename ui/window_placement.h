#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

// Where a window opens: at the place it asks for whenever it fits there
// wholly inside the screen's available area (panels left out); otherwise
// moved the least distance that puts it inside. Along a side where the
// window is larger than the area, it starts at the area's top or left edge,
// so that its title stays on the screen.
//
// Dialogs open centred on their owner's window, no larger than the area
// leaves room for, and placed the same way with the frame a window manager
// may draw around them.
//
// Logical pixels, global; dialog rectangles are the client area, frame left
// out.
class WindowPlacement {
public:
    // The frame a window manager may draw around a dialog, device pixels (a
    // title bar on top, thin borders elsewhere): taken before the real one
    // is known. In logical pixels it shrinks with the pixel ratio.
    static constexpr QMargins FrameAllowancePx{6, 32, 6, 8};

    static QPoint place(QPoint wanted, QSize size, const QRect &available);
    static QMargins frameAllowance(double devicePixelRatio);
    // The largest dialog the screen's available area has room for with the
    // frame allowance.
    static QSize room(const QScreen *screen);
    // A dialog of this size over the rectangle over (the owner's window, or
    // the area itself), on a screen of this area and pixel ratio.
    static QRect dialogGeometry(QSize size, const QRect &over, const QRect &available, double devicePixelRatio);
    // Puts a dialog about to show on owner's screen (its own without an
    // owner) where dialogGeometry says, over owner's window. A dialog of
    // fixed size keeps its size.
    static void fitDialog(QWidget *dialog, const QWidget *owner);
};
