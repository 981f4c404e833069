#pragma once

// Turns the mouse wheel's angle deltas into zoom steps: one step per notch of
// 120 units (eighths of a degree), positive away from the user (zoom in),
// negative towards the user (zoom out). High-resolution wheels and touchpads
// send fractions of a notch; they add up, and the part short of a whole notch
// is kept for the next event. Turning back the other way starts afresh, so a
// remainder never delays or swallows the first notch of the new direction.
class WheelZoom {
public:
    static constexpr int UnitsPerNotch = 120;

    // The whole notches completed by this delta, signed.
    int add(int angleDelta);

private:
    int m_pending = 0;  // units short of a notch, same sign as the last turn
};
