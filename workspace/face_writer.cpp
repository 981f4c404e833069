#include "workspace/face_writer.h"

#include "gif/gif_encoder.h"
#include "workspace/circle_crop.h"

namespace {

template <typename Target>
GifResult writeFace(CircleCrop &crop, const PictureLevels &picture, const QRectF &pictureTwips, Target &target,
                    std::function<void()> betweenRows)
{
    crop.crop(picture, pictureTwips);
    // The picture carries the crop; the surface it came from is where the
    // encoder reads the pixels. Transparent black outside the circle becomes
    // the transparent colour (black, 0), dark photo pixels stay opaque.
    const QImage pic = crop.result();
    GIF encoder;
    encoder.setBetweenRows(std::move(betweenRows));
    return encoder.SaveGIF(pic, target, &crop.result(), true);
}

}  // namespace

GifResult FaceWriter::write(CircleCrop &crop, const PictureLevels &picture, const QRectF &pictureTwips,
                            const QString &path, std::function<void()> betweenRows)
{
    return writeFace(crop, picture, pictureTwips, path, std::move(betweenRows));
}

GifResult FaceWriter::write(CircleCrop &crop, const PictureLevels &picture, const QRectF &pictureTwips,
                            DescriptorDevice &out)
{
    return writeFace(crop, picture, pictureTwips, out, {});
}
