/*
 * Runs sequences of wheel deltas through a WheelZoom and checks, delta by delta, how many whole
 * notches of 120 come out, signed by direction, with the remainder carried on.
 */
#include "app/wheel_zoom.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct Turn {
    const char *name;
    std::vector<int> deltas;
    std::vector<int> notches;  // what each delta completes
};

TEST(WheelZoom, CountsWholeNotchesAndKeepsTheRest)
{
    // Turning back: had the first 100 been kept, 100 - 100 - 20 would leave -20 and no notch;
    // dropped, -100 - 20 completes -120.
    const Turn turns[] = {
        {"one notch each way", {120, -120}, {1, -1}},
        {"several notches in one event", {360, -240}, {3, -2}},
        {"fine steps add up to a notch", {40, 40, 40, 40}, {0, 0, 1, 0}},
        {"the rest of a large step is kept", {180, 60}, {1, 1}},
        {"fine steps towards the user", {-15, -15, -30, -60}, {0, 0, 0, -1}},
        {"turning back drops the rest", {100, -100, -20}, {0, 0, -1}},
        {"a zero delta changes nothing", {60, 0, 60}, {0, 0, 1}},
    };
    for (const Turn &turn : turns) {
        SCOPED_TRACE(turn.name);
        WheelZoom wheel;
        std::vector<int> notches;
        for (int delta : turn.deltas)
            notches.push_back(wheel.add(delta));
        EXPECT_EQ(notches, turn.notches);
    }
}

}  // namespace
