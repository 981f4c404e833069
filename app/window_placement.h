#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a window opens: at the place it asks for whenever it fits there
// wholly inside the screen's available area (panels left out); otherwise
// moved the least distance that puts it inside. Along a side where the
// window is larger than the area, it starts at the area's top or left edge,
// so that its title stays on the screen.
//
// Logical pixels, global.
class WindowPlacement {
public:
    static QPoint place(QPoint wanted, QSize size, const QRect &available);
};
