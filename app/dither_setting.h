#pragma once

// Whether the dithering tool is on, kept between runs under the application's
// id: the one thing the program stores. On until it has been turned off.
class DitherSetting {
public:
    static bool load();
    static void store(bool on);
};
