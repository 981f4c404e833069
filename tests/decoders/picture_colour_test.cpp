/*
 * Checks that the loader turns Display P3 pictures into sRGB and leaves sRGB and untagged ones
 * alone. The fixture saves a generated picture tagged with a colour space, the loader reads the
 * file back, and the result is held against the file's stored pixels. For P3 those stored pixels
 * first go through lcms2, a second implementation that serves as the reference. One test carries
 * the comparison on to the bytes of the written face.
 */
#include "decoders/picture_loader.h"
#include "face/circle_crop.h"
#include "face/face_writer.h"
#include "place/workspace_model.h"
#include "support/files.h"
#include "support/pictures.h"
#include "support/png_files.h"

#include <QColorSpace>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <lcms2.h>

namespace {

// Saturated reds, greens and blues, where Display P3 and sRGB differ most,
// and greys, where they do not.
QImage scene()
{
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, x < 32 ? 255 - y * 5 : x * 2));
    return image;
}

// Four flat quadrants whose sRGB values lie well inside the cells of the
// face's colour cube, so that the rounding of one conversion or the other
// cannot move a pixel to another colour of the face.
QImage patches()
{
    QImage image(64, 48, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(200, 60, 40), qRgb(50, 70, 200), qRgb(230, 200, 50), qRgb(60, 190, 190)};
    // The index is 0 or 1 for the left or right half, plus 2 in the lower half: pixel (40, 30)
    // takes colours[3].
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, colours[(x >= 32) + 2 * (y >= 24)]);
    return image;
}

// The same pixels taken from Display P3 to sRGB by lcms2.
QImage p3ToSrgbByLcms(const QImage &raw)
{
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    // Parametric type 4 takes g, a, b, c, d: (a * x + b) ^ g from d upwards, c * x below it. A
    // full channel, x = 1, gives (1.055 / 1.055) ^ 2.4 = 1.
    const cmsFloat64Number srgbCurve[] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve *curve = cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
    cmsToneCurve *curves[] = {curve, curve, curve};
    cmsHPROFILE p3 = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // BGRA is how a 32-bit QRgb lies in little-endian memory. lcms2 leaves the fourth byte alone
    // unless asked to copy it, so converting each row in place keeps the opaque alpha.
    cmsHTRANSFORM transform =
        cmsCreateTransform(p3, TYPE_BGRA_8, srgb, TYPE_BGRA_8, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    QImage out = raw.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        cmsDoTransform(transform, out.constScanLine(y), out.scanLine(y), cmsUInt32Number(out.width()));
    // The three channels share one curve, so it is freed once, after the transform and the
    // profiles.
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(p3);
    cmsFreeToneCurve(curve);
    return out;
}

// PNG integers are stored high byte first: 45455 becomes 00 00 B1 8F.
QByteArray bigEndianWords(std::initializer_list<quint32> words)
{
    QByteArray out;
    for (quint32 w : words) {
        char bytes[4];
        qToBigEndian(w, bytes);
        out.append(bytes, 4);
    }
    return out;
}

class PictureColour : public testing::Test {
protected:
    QString save(const QString &name, const QColorSpace &space, const char *format,
                 const QImage &picture = scene()) const
    {
        QImage tagged = picture;
        // This only labels the pixels and converts nothing, so the same numbers mean other colours
        // under another space.
        tagged.setColorSpace(space);
        EXPECT_TRUE(tagged.save(dir.filePath(name), format, 100));
        return dir.filePath(name);
    }

    // The file's pixels as stored, without any colour conversion.
    static QImage storedPixels(const QString &path)
    {
        QImage raw = QImageReader(path).read().convertToFormat(QImage::Format_RGB32);
        raw.setColorSpace(QColorSpace());
        return raw;
    }

    QByteArray face(const QImage &picture, const QString &name) const
    {
        WorkspaceModel model;
        model.open(picture.size());
        CircleCrop crop;
        EXPECT_TRUE(
            FaceWriter::write(crop, PictureLevels(picture), model.pictureRect(), dir.filePath(name)).isWritten());
        return readFile(dir.filePath(name));
    }

    // gtest builds a new fixture for each test, so names such as p3.png cannot clash between
    // tests.
    QTemporaryDir dir;
};

TEST_F(PictureColour, DisplayP3PicturesAreReadAsLcmsConvertsThem)
{
    for (const char *format : {"JPEG", "PNG", "TIFF"}) {
        SCOPED_TRACE(format);
        const QString file = save(QStringLiteral("p3.") + QLatin1String(format), QColorSpace::DisplayP3, format);
        const PictureLoadResult loaded = PictureLoader::load(file);
        ASSERT_TRUE(loaded.ok());
        // The reference starts from the file, not from scene(), so what JPEG loses in saving
        // counts on neither side.
        const QImage expected = p3ToSrgbByLcms(storedPixels(file));
        // One step is left for the different rounding of the two conversions.
        EXPECT_LE(largestChannelDifference(loaded.image, expected), 1);
        EXPECT_GT(largestChannelDifference(storedPixels(file), expected), 20);  // the conversion mattered
    }
}

TEST_F(PictureColour, ADisplayP3PictureGivesTheFaceOfItsLcmsConversion)
{
    const QString file = save(QStringLiteral("p3.png"), QColorSpace::DisplayP3, "PNG", patches());
    const QImage ours = PictureLoader::load(file).image;
    const QImage lcms = p3ToSrgbByLcms(storedPixels(file));
    EXPECT_EQ(face(ours, "ours.gif"), face(lcms, "lcms.gif"));
    // Without this, a face too coarse to show the conversion would pass the check above.
    EXPECT_NE(face(storedPixels(file), "unconverted.gif"), face(lcms, "lcms.gif"));
}

TEST_F(PictureColour, SrgbAndUntaggedPicturesKeepTheirBytes)
{
    // gAMA and cHRM chunks describe sRGB approximately; they are no profile.
    QByteArray png = readFile(save("plain.png", QColorSpace(), "PNG"));
    // Both chunks hold values times 100000: gamma 0.45455, then x and y of white, red, green and
    // blue, so 31270 is 0.3127.
    const QByteArray described =
        pngChunk("gAMA", bigEndianWords({45455})) +
        pngChunk("cHRM", bigEndianWords({31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000}));
    png.insert(33, described);  // after the signature and IHDR
    writeFile(dir.filePath("described.png"), png);
    const QString files[] = {save("plain.jpg", QColorSpace(), "JPEG"), save("srgb.jpg", QColorSpace::SRgb, "JPEG"),
                             save("srgb.png", QColorSpace::SRgb, "PNG"), dir.filePath("described.png")};
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        const PictureLoadResult loaded = PictureLoader::load(file);
        ASSERT_TRUE(loaded.ok());
        // Exact equality, for the JPEGs too: even a conversion from sRGB to sRGB that rounded one
        // channel would fail.
        EXPECT_EQ(pixelsOf(loaded.image), pixelsOf(storedPixels(file)));
    }
}

}  // namespace
