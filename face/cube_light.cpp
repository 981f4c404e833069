/*
 * Converts sRGB code values to linear light and keeps two fixed-point tables of it. Each is filled
 * on first call, and building the one in around() calls ofLevels(), so that one is ready in time.
 */
#include "face/cube_light.h"

#include <cmath>

namespace {

// Code 255 comes out as One itself, 65536, one more than 16 bits can hold.
int fixedLight(int code) { return static_cast<int>(std::lround(CubeLight::of(code) * CubeLight::One)); }

}  // namespace

double CubeLight::of(double code)
{
    const double value = code / 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

const std::array<int, ColourCube::Levels> &CubeLight::ofLevels()
{
    static const auto table = [] {
        std::array<int, ColourCube::Levels> light;
        for (int level = 0; level < ColourCube::Levels; ++level)
            light[level] = fixedLight(ColourCube::LevelValues[level]);
        return light;
    }();
    return table;
}

const std::array<CubeLight::Around, 256> &CubeLight::around()
{
    static const auto table = [] {
        std::array<Around, 256> around;
        for (int code = 0; code < 256; ++code) {
            int below = 0;
            // Relies on LevelValues rising from 0 to 255: only then does below + 1 name a real
            // level for each code between two.
            while (below + 1 < ColourCube::Levels && ColourCube::LevelValues[below + 1] <= code)
                ++below;
            const int above = ColourCube::LevelValues[below] == code ? below : below + 1;
            around[code] = {fixedLight(code), ofLevels()[below], ofLevels()[above], static_cast<quint8>(below),
                            static_cast<quint8>(above)};
        }
        return around;
    }();
    return table;
}
