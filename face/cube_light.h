#pragma once

#include "gif/colour_cube.h"

#include <array>

// The light a screen gives for sRGB code values and for the cube's levels, so
// that the dither mixes light as the eye adds it rather than code values.
// Fixed-point light is in units of 1 / One of full white; the tables are built
// once, the same on every machine.
class CubeLight {
public:
    static constexpr int One = 1 << 16;

    // The sRGB curve: the light of a code value (0 to 255), 0 to 1.
    static double of(double code);

    // The light of each level number.
    static const std::array<int, ColourCube::Levels> &ofLevels();

    // A code value's light and the two levels around it: the highest level
    // at or below it and the lowest at or above it (the same on a level).
    // The dither keeps each pixel to these, so no mid-grey pixel turns black.
    struct Around {
        int light;
        int belowLight, aboveLight;
        quint8 below, above;  // level numbers
    };
    static const std::array<Around, 256> &around();
};
