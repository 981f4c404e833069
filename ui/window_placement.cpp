/*
 * Works out where windows and dialogs go, one axis at a time, in logical pixels. For a dialog, an
 * assumed frame is added around the client size, the framed rectangle is centred and moved inside
 * the available area, and the frame is taken off again. Applying that to a real widget is the last
 * step, and the owner's screen has to be set before any screen figure is read.
 */
#include "ui/window_placement.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

int placeAlong(int wanted, int length, int areaStart, int areaLength)
{
    // Tested first because std::clamp needs its upper bound not to be below the lower. With an
    // area of 1920 from 0, a length of 400 wanted at 1700 lands at 1520.
    if (length > areaLength)
        return areaStart;
    return std::clamp(wanted, areaStart, areaStart + areaLength - length);
}

// Rounded up so the allowance never falls short: 32 device pixels at a ratio of 1.5 give 22, not
// 21.
int logical(int devicePixels, double devicePixelRatio) { return int(std::ceil(devicePixels / devicePixelRatio)); }

}  // namespace

QPoint WindowPlacement::place(QPoint wanted, QSize size, const QRect &available)
{
    return {placeAlong(wanted.x(), size.width(), available.x(), available.width()),
            placeAlong(wanted.y(), size.height(), available.y(), available.height())};
}

QMargins WindowPlacement::frameAllowance(double devicePixelRatio)
{
    const QMargins &px = FrameAllowancePx;
    return {logical(px.left(), devicePixelRatio), logical(px.top(), devicePixelRatio),
            logical(px.right(), devicePixelRatio), logical(px.bottom(), devicePixelRatio)};
}

QSize WindowPlacement::room(const QScreen *screen)
{
    return screen->availableGeometry().marginsRemoved(frameAllowance(screen->devicePixelRatio())).size();
}

QRect WindowPlacement::dialogGeometry(QSize size, const QRect &over, const QRect &available, double devicePixelRatio)
{
    const QMargins frame = frameAllowance(devicePixelRatio);
    // Only the client size is cut down, so client and frame together fit the area.
    const QSize fitted = size.boundedTo(available.marginsRemoved(frame).size());
    QRect framed = QRect(QPoint(), fitted).marginsAdded(frame);
    framed.moveCenter(over.center());
    framed.moveTopLeft(place(framed.topLeft(), framed.size(), available));
    return framed.marginsRemoved(frame);
}

void WindowPlacement::fitDialog(QWidget *dialog, const QWidget *owner)
{
    if (owner)
        dialog->setScreen(owner->screen());
    const QScreen *screen = dialog->screen();
    const QRect available = screen->availableGeometry();
    const QRect over = owner ? owner->window()->frameGeometry() : available;
    const QRect placed = dialogGeometry(dialog->size(), over, available, screen->devicePixelRatio());
    // A fixed size stays, and the place is worked out again for it.
    dialog->resize(placed.size());
    // The resize above may have been held by the dialog's size limits, so the size is read back
    // instead of reusing the computed one.
    dialog->setGeometry(dialogGeometry(dialog->size(), over, available, screen->devicePixelRatio()));
}
