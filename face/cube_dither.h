#pragma once

#include <QImage>

// Error diffusion onto the colour cube: the opaque pixels of a picture become
// cube colours whose neighbourhoods give on a screen the light of the
// picture's own, so the face shows the picture's shades and tones instead of
// posterising it. Each pixel takes one of the two levels around its own value
// in each channel.
class CubeDither {
public:
    // The entry of the result's colour table that is transparent: the last,
    // black like the cube's entries past 124.
    static constexpr int TransparentEntry = 255;

    // The picture (any format, read as ARGB32) as an 8-bit indexed picture
    // whose colour table is the cube's 256 entries with TransparentEntry
    // transparent: pixels the encoder's alpha rule counts as opaque take cube
    // entries 0 to 124, the others TransparentEntry. The encoder keeps both
    // the indices and the table, so the file is the one the cube mapping
    // would give for these colours. No error flows into or out of a
    // transparent pixel. The same picture always gives the same result.
    static QImage dither(const QImage &picture);
};
