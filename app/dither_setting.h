#pragma once

// Whether the dithering tool is on, kept between runs under the application's
// id: the one thing the program stores. Off until it has been turned on.
class DitherSetting {
public:
    static bool load();
    static void store(bool on);
};
