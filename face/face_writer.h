#pragma once

#include "gif/gif_result.h"
#include "place/face_colours.h"

#include "render/picture_levels.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <functional>

class CircleCrop;
class DescriptorDevice;

// Writes a clock face: the circle of the workspace cut out of the picture and
// saved as a GIF whose outside is transparent. The window's save and
// tessaly-export both come here, so the same steps give the same bytes.
class FaceWriter {
public:
    using Colours = FaceColours;

    // The face's pixels as the file holds them: the circle cut into crop's
    // buffer, dithered onto the cube when asked, else each pixel the nearest
    // cube colour, and transparent where the file is: 216 x 216 at 15 twips
    // to the pixel, premultiplied ARGB32. The preview shows exactly these.
    // Null when the picture could not be drawn.
    static QImage face(CircleCrop &crop, const PictureLevels &picture, const QRectF &pictureTwips, Colours colours);

    // pictureTwips: the picture's place and size in twips, relative to the
    // workspace's inner top-left. The file at path is replaced only by a
    // complete new one. betweenRows: the encoder's step after every tenth
    // row (none: the rows run straight through).
    static GifResult write(CircleCrop &crop, const PictureLevels &picture, const QRectF &pictureTwips,
                           const QString &path, std::function<void()> betweenRows = {},
                           Colours colours = Colours::Nearest);
    // The same bytes to standard output or another descriptor.
    static GifResult write(CircleCrop &crop, const PictureLevels &picture, const QRectF &pictureTwips,
                           DescriptorDevice &out, Colours colours = Colours::Nearest);
};
