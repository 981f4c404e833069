#include "face/face_writer.h"

#include "face/circle_crop.h"
#include "face/cube_dither.h"
#include "gif/gif_encoder.h"

namespace {

template <typename Target>
GifResult writeFace(CircleCrop &crop, const PictureLevels &picture, const QRectF &pictureTwips, Target &target,
                    std::function<void()> betweenRows, FaceColours colours)
{
    // The picture is also the surface the encoder reads the pixels from.
    // Transparent black outside the circle becomes the transparent colour
    // (black, 0), dark photo pixels stay opaque.
    const QImage pic = FaceWriter::face(crop, picture, pictureTwips, colours);
    GIF encoder;
    encoder.setBetweenRows(std::move(betweenRows));
    return encoder.SaveGIF(pic, target, &pic, true);
}

}  // namespace

QImage FaceWriter::face(CircleCrop &crop, const PictureLevels &picture, const QRectF &pictureTwips, Colours colours)
{
    // A face without the picture it should show is no face: the encoder
    // refuses a null one, and the file stays as it was.
    if (!crop.crop(picture, pictureTwips))
        return {};
    // The dithered picture holds cube colours only, which the encoder keeps.
    return colours == Colours::Dithered ? CubeDither::dither(crop.result()) : crop.result();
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
