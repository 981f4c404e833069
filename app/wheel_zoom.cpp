/*
 * Sums wheel deltas into whole notches: two of 80 return 0, then 1, leaving 40.
 */
#include "app/wheel_zoom.h"

int WheelZoom::add(int angleDelta)
{
    if ((angleDelta > 0 && m_pending < 0) || (angleDelta < 0 && m_pending > 0))
        m_pending = 0;
    m_pending += angleDelta;
    const int notches = m_pending / UnitsPerNotch;  // truncates towards zero
    m_pending -= notches * UnitsPerNotch;
    return notches;
}
