#include "face/face_writer.h"

#include "face/circle_crop.h"
#include "face/cube_dither.h"
#include "gif/gif_encoder.h"
#include "gif/indexed_picture.h"

namespace {

// Transparent pixels in the file, black (0) the transparent colour.
constexpr bool UseTrans = true;
constexpr qint32 TransColour = 0;

// The circle cut into crop's buffer, dithered onto the cube when asked; the
// encoder maps it onto the cube itself otherwise. A face without the picture
// it should show is no face: the encoder refuses a null one, and the file
// stays as it was.
QImage colouredFace(CircleCrop &crop, const PictureLevels &picture, const QRectF &pictureTwips, FaceColours colours)
{
    if (!crop.crop(picture, pictureTwips))
        return {};
    return colours == FaceColours::Dithered ? CubeDither::dither(crop.result()) : crop.result();
}

template <typename Target>
GifResult writeFace(CircleCrop &crop, const PictureLevels &picture, const QRectF &pictureTwips, Target &target,
                    std::function<void()> betweenRows, FaceColours colours)
{
    // The picture is also the surface the encoder reads the pixels from.
    const QImage pic = colouredFace(crop, picture, pictureTwips, colours);
    GIF encoder;
    encoder.setBetweenRows(std::move(betweenRows));
    return encoder.SaveGIF(pic, target, &pic, UseTrans, TransColour);
}

}  // namespace

QImage FaceWriter::face(CircleCrop &crop, const PictureLevels &picture, const QRectF &pictureTwips, Colours colours)
{
    // Captured as the encoder captures it, so the face holds the file's own
    // pixels: transparent black outside the circle becomes the transparent
    // colour (black, 0), dark photo pixels stay opaque.
    const QImage coloured = colouredFace(crop, picture, pictureTwips, colours);
    return coloured.isNull() ? coloured : IndexedPicture::capture(coloured, &coloured, UseTrans, TransColour).toImage();
}

GifResult FaceWriter::write(CircleCrop &crop, const PictureLevels &picture, const QRectF &pictureTwips,
                            const QString &path, std::function<void()> betweenRows, Colours colours)
{
    return writeFace(crop, picture, pictureTwips, path, std::move(betweenRows), colours);
}

GifResult FaceWriter::write(CircleCrop &crop, const PictureLevels &picture, const QRectF &pictureTwips,
                            DescriptorDevice &out, Colours colours)
{
    return writeFace(crop, picture, pictureTwips, out, {}, colours);
}
