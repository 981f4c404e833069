#include "face/circle_crop.h"
#include "face/cube_dither.h"
#include "face/face_writer.h"
#include "gif/colour_cube.h"
#include "gif/indexed_picture.h"
#include "place/workspace_geometry.h"
#include "support/photo_generator.h"
#include "support/screen_colour.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr int PictureSide = 300;  // pixels: covers the circle when centred

QImage flat(QRgb colour)
{
    QImage image(PictureSide, PictureSide, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A grey ramp from black at the left to white at the right.
QImage ramp()
{
    QImage image(PictureSide, PictureSide, QImage::Format_RGB32);
    for (int x = 0; x < image.width(); ++x) {
        const int grey = x * 255 / (image.width() - 1);
        for (int y = 0; y < image.height(); ++y)
            image.setPixel(x, y, qRgb(grey, grey, grey));
    }
    return image;
}

// White on the left; on the right an off-level colour just too faint to be
// opaque, whose error must not reach the white.
QImage whiteBesideFaint()
{
    QImage image(PictureSide, PictureSide, QImage::Format_ARGB32);
    image.fill(qRgba(230, 40, 170, IndexedPicture::OpaqueAlpha - 1));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width() / 2; ++x)
            image.setPixel(x, y, qRgb(255, 255, 255));
    return image;
}

// The picture's top-left at the circle square's, offset by (dx, dy) pixels.
QRectF placed(const QImage &picture, double dx = -42, double dy = -42)
{
    const QRect square = WorkspaceGeometry::cropPixels();
    return {(square.left() + dx) * 15, (square.top() + dy) * 15, picture.width() * 15.0, picture.height() * 15.0};
}

struct Faces {
    QImage crop;  // what was cut out
    QImage dithered;  // CubeDither's picture of it
    QImage nearestFile, ditheredFile;  // both saves, read back as ARGB32
};

Faces saveBoth(const QImage &picture, const QRectF &place)
{
    const QTemporaryDir dir;
    const QString nearest = dir.filePath(QStringLiteral("nearest.gif"));
    const QString dithered = dir.filePath(QStringLiteral("dithered.gif"));
    CircleCrop crop;
    EXPECT_TRUE(FaceWriter::write(crop, picture, place, nearest).isWritten());
    EXPECT_TRUE(FaceWriter::write(crop, picture, place, dithered, {}, FaceColours::Dithered).isWritten());
    return {crop.result(), CubeDither::dither(crop.result()), QImage(nearest).convertToFormat(QImage::Format_ARGB32),
            QImage(dithered).convertToFormat(QImage::Format_ARGB32)};
}

bool opaque(QRgb pixel) { return qAlpha(pixel) == 255; }

struct Crop {
    const char *name;
    QImage picture;
    QRectF place;
};

// Whatever the picture: the file's transparent pixels are those of the
// undithered save (dark pixels that dither to black included), and every
// opaque pixel of the file is the dithered picture's, unchanged.
TEST(CubeDither, KeepsTheTransparentSetAndSavesItsOwnColours)
{
    const QImage photo = photoLikePicture(QSize(PictureSide, PictureSide), 3);
    const QImage faint = whiteBesideFaint();
    const Crop crops[] = {
        {"ramp", ramp(), placed(ramp())},
        {"photo", photo, placed(photo)},
        {"dark grey", flat(qRgb(20, 20, 20)), placed(flat(0))},
        {"half covered", photo, placed(photo, 100, -42)},
        {"white beside faint", faint, placed(faint, -42 - 8)},
    };
    for (const Crop &crop : crops) {
        SCOPED_TRACE(crop.name);
        const Faces faces = saveBoth(crop.picture, crop.place);
        int opaquePixels = 0;
        for (int y = 0; y < 216; ++y)
            for (int x = 0; x < 216; ++x) {
                const QRgb made = faces.ditheredFile.pixel(x, y);
                ASSERT_EQ(opaque(made), opaque(faces.nearestFile.pixel(x, y))) << x << ", " << y;
                if (opaque(made)) {
                    ++opaquePixels;
                    ASSERT_EQ(made, faces.dithered.pixel(x, y)) << x << ", " << y;
                }
            }
        EXPECT_GT(opaquePixels, 0);
    }
}

// Error reaches neither the outside nor the opaque pixels from those too
// faint to count: the white half stays white to the circle's edge.
TEST(CubeDither, OpaquePixelsBesideTransparentOnesKeepALevelColour)
{
    const QImage faint = whiteBesideFaint();
    const Faces faces = saveBoth(faint, placed(faint, -42 - 8));
    int white = 0;
    for (int y = 0; y < 216; ++y)
        for (int x = 0; x < 216; ++x) {
            const QRgb made = faces.ditheredFile.pixel(x, y);
            if (opaque(made)) {
                ++white;
                ASSERT_EQ(made, qRgb(255, 255, 255)) << x << ", " << y;
            }
        }
    EXPECT_GT(white, 216 * 216 / 4);
}

// A colour on the cube's levels needs no noise and gets none.
TEST(CubeDither, ColoursOnTheLevelsStayUnmixed)
{
    for (const QRgb colour : {qRgb(128, 64, 255), qRgb(0, 192, 0), qRgb(64, 64, 64)}) {
        SCOPED_TRACE(QColor(colour).name().toStdString());
        const QImage picture = flat(colour);
        const QImage dithered = saveBoth(picture, placed(picture)).ditheredFile;
        for (int y = 0; y < 216; ++y)
            for (int x = 0; x < 216; ++x) {
                if (opaque(dithered.pixel(x, y))) {
                    ASSERT_EQ(dithered.pixel(x, y), colour) << x << ", " << y;
                }
            }
    }
}

// A screen adds the light of neighbouring pixels, so a flat area between the
// levels must give its own light on average, not its own mean code value:
// every grey within 1 L* of itself (the dark ones are where code values
// mislead most), other colours within 2 Delta E.
TEST(CubeDither, FlatAreasShowTheLightOfTheirColour)
{
    std::vector<std::pair<QRgb, double>> cases;
    for (int grey = 8; grey <= 240; grey += 8)
        cases.push_back({qRgb(grey, grey, grey), 1.0});
    for (const QRgb colour : {qRgb(100, 100, 100), qRgb(160, 32, 224), qRgb(250, 5, 140), qRgb(20, 40, 30),
                              qRgb(90, 60, 45), qRgb(200, 170, 150), qRgb(40, 90, 200)})
        cases.push_back({colour, 2.0});
    const QRect middle(108 - 64, 108 - 64, 128, 128);
    for (const auto &[colour, tolerance] : cases) {
        SCOPED_TRACE(QColor(colour).name().toStdString());
        const QImage picture = flat(colour);
        const QImage dithered = saveBoth(picture, placed(picture)).ditheredFile;
        const Lab shown = ScreenColour::meanLab(dithered, middle), wanted = ScreenColour::labOf(colour);
        const bool grey = qRed(colour) == qGreen(colour) && qGreen(colour) == qBlue(colour);
        EXPECT_LE(grey ? std::abs(shown.l - wanted.l) : ScreenColour::deltaE(shown, wanted), tolerance)
            << "L* " << shown.l << " for " << wanted.l;
    }
}

// Each channel of every opaque pixel takes one of the two levels around its
// own value, whatever the error around it: a mid-grey area shows no black
// or white specks.
TEST(CubeDither, EveryPixelKeepsToTheTwoLevelsAroundItsOwnValue)
{
    const QImage photo = photoLikePicture(QSize(PictureSide, PictureSide), 5);
    for (const QImage &picture : {photo, ramp(), flat(qRgb(100, 100, 100))}) {
        const Faces faces = saveBoth(picture, placed(picture));
        for (int y = 0; y < 216; ++y)
            for (int x = 0; x < 216; ++x) {
                const QRgb original = faces.crop.pixel(x, y), made = faces.dithered.pixel(x, y);
                if (qAlpha(original) < IndexedPicture::OpaqueAlpha)
                    continue;
                const int values[3][2] = {
                    {qRed(original), qRed(made)}, {qGreen(original), qGreen(made)}, {qBlue(original), qBlue(made)}};
                for (const auto &[value, level] : values) {
                    const auto above =
                        std::lower_bound(ColourCube::LevelValues.begin(), ColourCube::LevelValues.end(), value);
                    const bool guarded =
                        level == *above || (above != ColourCube::LevelValues.begin() && level == *(above - 1));
                    ASSERT_TRUE(guarded) << x << ", " << y << ": " << value << " became " << level;
                }
            }
    }
}

// Whatever the size, down to nothing, and in any order from one call to the
// next (the dither keeps its buffers): a face of the picture's size.
TEST(CubeDither, PicturesOfAnySizeGiveFacesOfTheirSize)
{
    for (const QSize size :
         {QSize(216, 216), QSize(0, 0), QSize(1, 1), QSize(3, 500), QSize(500, 3), QSize(216, 216)}) {
        const QImage picture = size.isEmpty() ? QImage() : photoLikePicture(size, 2);
        const QImage face = CubeDither::dither(picture);
        EXPECT_EQ(face.size(), size);
        EXPECT_EQ(face.isNull(), size.isEmpty());
    }
}

// The dithered faces of a ramp, a flat colour and a photo-like crop, by
// digest. They change when the rule changes: the serpentine order, the
// kernel, the mixing in light, which level a tie takes, the guard, the
// search's moves and the order it makes them in. A change meant to change
// them is checked on photos (bench/dither_quality.sh) before these are
// updated.
TEST(CubeDither, PinnedFacesKeepTheSerpentineLightDiffusionItsTiesAndTheSearch)
{
    const QImage photo = photoLikePicture(QSize(PictureSide, PictureSide), 11);
    const Crop crops[] = {
        {"ramp", ramp(), placed(ramp())},
        {"flat", flat(qRgb(90, 140, 30)), placed(flat(0))},
        {"photo", photo, placed(photo)},
    };
    const char *const digests[] = {
        "ad26ae894e12d91d46a656d4eb48139f5da4016983b19dda55ad4927c3dcd13e",
        "cbb4f5ae1b7b71c3b2c65b70449e83684c4e3d42fb6d7c2ded5542d999bf8336",
        "9f2451b30a0469ebd49d9f53f7c5ce81df1b77bc76bc05b634822e52d9288ceb",
    };
    for (size_t i = 0; i < std::size(crops); ++i) {
        SCOPED_TRACE(crops[i].name);
        CircleCrop crop;
        crop.crop(crops[i].picture, crops[i].place);
        const QImage face = CubeDither::dither(crop.result());
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (int y = 0; y < face.height(); ++y)
            hash.addData(QByteArrayView(face.constScanLine(y), face.width()));
        EXPECT_EQ(hash.result().toHex().toStdString(), digests[i]);
    }
}

}  // namespace
