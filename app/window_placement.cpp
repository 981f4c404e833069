/*
 * Fits the window into the area one axis at a time.
 */
#include "app/window_placement.h"

#include <algorithm>

namespace {

int placeAlong(int wanted, int length, int areaStart, int areaLength)
{
    // Checked first because std::clamp needs a lower bound that is not above the upper.
    if (length > areaLength)
        return areaStart;
    return std::clamp(wanted, areaStart, areaStart + areaLength - length);
}

}  // namespace

QPoint WindowPlacement::place(QPoint wanted, QSize size, const QRect &available)
{
    return {placeAlong(wanted.x(), size.width(), available.x(), available.width()),
            placeAlong(wanted.y(), size.height(), available.y(), available.height())};
}
