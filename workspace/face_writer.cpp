#include "workspace/face_writer.h"

#include "gif/gif_encoder.h"
#include "workspace/circle_crop.h"
#include "workspace/cube_dither.h"

namespace {

template <typename Target>
GifResult writeFace(CircleCrop &crop, const PictureLevels &picture, const QRectF &pictureTwips, Target &target,
                    std::function<void()> betweenRows, FaceWriter::Colours colours)
{
    crop.crop(picture, pictureTwips);
    // The picture carries the crop; the surface it came from is where the
    // encoder reads the pixels. Transparent black outside the circle becomes
    // the transparent colour (black, 0), dark photo pixels stay opaque. The
    // dithered picture holds cube colours only, which the encoder keeps.
    const QImage pic = colours == FaceWriter::Colours::Dithered ? CubeDither::dither(crop.result()) : crop.result();
    GIF encoder;
    encoder.setBetweenRows(std::move(betweenRows));
    return encoder.SaveGIF(pic, target, &pic, true);
}

}  // namespace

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
