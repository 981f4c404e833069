#include "face/cube_light.h"

#include <cmath>

double CubeLight::of(double code)
{
    const double value = code / 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

const std::array<int, 256> &CubeLight::ofCodes()
{
    static const auto table = [] {
        std::array<int, 256> light;
        for (int code = 0; code < 256; ++code)
            light[code] = static_cast<int>(std::lround(of(code) * One));
        return light;
    }();
    return table;
}

const std::array<int, ColourCube::Levels> &CubeLight::ofLevels()
{
    static const auto table = [] {
        std::array<int, ColourCube::Levels> light;
        for (int level = 0; level < ColourCube::Levels; ++level)
            light[level] = ofCodes()[ColourCube::LevelValues[level]];
        return light;
    }();
    return table;
}

const std::array<CubeLight::Guard, 256> &CubeLight::guards()
{
    static const auto table = [] {
        std::array<Guard, 256> guards;
        for (int code = 0; code < 256; ++code) {
            int below = 0;
            while (below + 1 < ColourCube::Levels && ColourCube::LevelValues[below + 1] <= code)
                ++below;
            const bool onLevel = ColourCube::LevelValues[below] == code;
            guards[code] = {static_cast<quint8>(below), static_cast<quint8>(onLevel ? below : below + 1)};
        }
        return guards;
    }();
    return table;
}
