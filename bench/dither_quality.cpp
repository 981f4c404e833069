// tessaly-dither-quality [--convert PROGRAM] [--keep FOLDER] PHOTO...
//
// How like the photo a face looks, as the eye sees it at a normal distance:
// each photo is opened as the window opens it, zoomed in quarter steps until
// its shorter side just covers the circle, and cut out; the face Tessaly
// saves from the crop, without and with dithering, and ImageMagick's
// Floyd-Steinberg remap of the crop onto the 125 cube colours are measured
// against the crop (FaceError): the blurred error of code values (which a
// screen does not add), of light, and an S-CIELAB-like Delta E. Then flat
// greys: how much lighter or darker the dithered faces show them. Prints
// tables to read, not a test.
#include "bench/face_error.h"
#include "decoders/picture_loader.h"
#include "face/circle_crop.h"
#include "face/face_writer.h"
#include "front/failure_reason.h"
#include "gif/colour_cube.h"
#include "place/workspace_geometry.h"
#include "place/workspace_model.h"
#include "support/screen_colour.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The photo at its place under the circle: centred as an open leaves it,
// then zoomed to the smallest quarter step whose shorter side covers the
// circle's square.
QRectF placeToCover(QSize photo)
{
    WorkspaceModel model;
    model.open(photo);
    const auto covers = [&model] {
        const QRectF place = model.pictureRect();
        return std::min(place.width(), place.height()) >= WorkspaceGeometry::CircleSize;
    };
    while (covers() && model.picScale() > WorkspaceModel::QuarterStepsFrom) {
        model.zoomOut();
        if (!covers()) {
            model.zoomIn();
            break;
        }
    }
    while (!covers() && model.zoomIn()) {}
    return model.pictureRect();
}

QImage cubeColours()
{
    QImage cube(ColourCube::Colours, 1, QImage::Format_RGB32);
    std::copy_n(ColourCube::palette().begin(), ColourCube::Colours, reinterpret_cast<QRgb *>(cube.bits()));
    return cube;
}

// The crop of a picture, the two faces Tessaly saves of it and
// ImageMagick's, written into the work folder under the name.
struct Faces {
    QImage crop, nearest, dithered, magick;
};

bool makeFaces(const QImage &picture, const QString &name, const QDir &work, const QString &convert, Faces &faces)
{
    const QString cropPath = work.filePath(name + QStringLiteral("-crop.png"));
    const QString nearestPath = work.filePath(name + QStringLiteral("-nearest.gif"));
    const QString ditheredPath = work.filePath(name + QStringLiteral("-dithered.gif"));
    const QString magickPath = work.filePath(name + QStringLiteral("-magick.png"));
    const QRectF place = placeToCover(picture.size());
    CircleCrop crop;
    if (!FaceWriter::write(crop, picture, place, nearestPath).isWritten() ||
        !FaceWriter::write(crop, picture, place, ditheredPath, {}, FaceColours::Dithered).isWritten() ||
        !crop.result().save(cropPath))
        return false;
    const QStringList arguments{cropPath,
                                QStringLiteral("-dither"),
                                QStringLiteral("FloydSteinberg"),
                                QStringLiteral("-remap"),
                                work.filePath(QStringLiteral("cube.png")),
                                magickPath};
    if (QProcess::execute(convert, arguments) != 0) {
        std::fprintf(stderr, "%s failed on %s\n", qPrintable(convert), qPrintable(cropPath));
        return false;
    }
    faces = {crop.result(), QImage(nearestPath), QImage(ditheredPath), QImage(magickPath)};
    return true;
}

// Each measure of the nearest face, the dithered one and ImageMagick's.
struct Row {
    double code[3], light[3], spatial[3];

    Row &operator+=(const Row &other)
    {
        for (int i = 0; i < 3; ++i) {
            code[i] += other.code[i];
            light[i] += other.light[i];
            spatial[i] += other.spatial[i];
        }
        return *this;
    }
};

Row measure(const Faces &faces)
{
    const FaceError error(faces.crop);
    const QImage *made[3] = {&faces.nearest, &faces.dithered, &faces.magick};
    Row row;
    for (int i = 0; i < 3; ++i) {
        row.code[i] = error.codeValues(*made[i]);
        row.light[i] = error.light(*made[i]);
        row.spatial[i] = error.spatialDeltaE(*made[i]);
    }
    return row;
}

void printRow(const char *name, const Row &row, double count = 1)
{
    std::printf("%-18s", name);
    for (const double *values : {row.code, row.light, row.spatial})
        std::printf(" | %6.3f %6.3f %6.3f %5.3f", values[0] / count, values[1] / count, values[2] / count,
                    values[1] / values[2]);
    std::printf("\n");
}

// The photos' table; false when a step failed.
bool photoTable(const QStringList &photos, const QDir &work, const QString &convert)
{
    std::printf("%-18s | %-27s | %-27s | %-27s\n", "", "code values, sigma 1", "light, sigma 1",
                "S-CIELAB-like Delta E");
    std::printf("%-18s", "photo");
    for (int i = 0; i < 3; ++i)
        std::printf(" | %6s %6s %6s %5s", "near", "dither", "IM", "ratio");
    std::printf("\n");
    Row total{};
    int better[2] = {};
    for (const QString &photo : photos) {
        const PictureLoadResult loaded = PictureLoader::load(photo);
        if (!loaded.ok()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(photo), qPrintable(FailureReason::text(loaded.failure)));
            return false;
        }
        const QString name = QFileInfo(photo).completeBaseName();
        Faces faces;
        if (!makeFaces(loaded.image, name, work, convert, faces))
            return false;
        const Row row = measure(faces);
        printRow(qPrintable(name), row);
        total += row;
        better[0] += row.light[1] < row.light[2];
        better[1] += row.spatial[1] < row.spatial[2];
    }
    printRow("mean", total, photos.size());
    std::printf("dithered face better than ImageMagick's: light %d of %d, S-CIELAB-like %d of %d\n\n", better[0],
                int(photos.size()), better[1], int(photos.size()));
    return true;
}

// Flat greys: the lightness the faces show less the grey's own.
bool greyTable(const QDir &work, const QString &convert)
{
    std::printf("%-6s %9s %9s %9s\n", "grey", "L*", "dither", "IM");
    double worst[2] = {};
    for (int grey = 8; grey <= 240; grey += 8) {
        QImage picture(300, 300, QImage::Format_RGB32);
        picture.fill(qRgb(grey, grey, grey));
        Faces faces;
        if (!makeFaces(picture, QStringLiteral("grey%1").arg(grey), work, convert, faces))
            return false;
        const FaceError error(faces.crop);
        const double wanted = ScreenColour::labOf(qRgb(grey, grey, grey)).l;
        const double shown[2] = {error.meanLightness(faces.dithered) - wanted,
                                 error.meanLightness(faces.magick) - wanted};
        std::printf("%-6d %9.2f %+9.2f %+9.2f\n", grey, wanted, shown[0], shown[1]);
        for (int i = 0; i < 2; ++i)
            worst[i] = std::max(worst[i], std::abs(shown[i]));
    }
    std::printf("%-6s %9s %9.2f %9.2f\n", "worst", "", worst[0], worst[1]);
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList photos = app.arguments().mid(1);
    QString convert = QStringLiteral("convert");
    QTemporaryDir temporary;
    QString workPath = temporary.path();
    while (photos.size() >= 2 && photos.first().startsWith(QStringLiteral("--"))) {
        const QString option = photos.takeFirst();
        (option == QStringLiteral("--keep") ? workPath : convert) = photos.takeFirst();
    }
    if (photos.isEmpty()) {
        std::fputs("usage: tessaly-dither-quality [--convert PROGRAM] [--keep FOLDER] PHOTO...\n", stderr);
        return 2;
    }
    const QDir work(workPath);
    if (!work.mkpath(QStringLiteral(".")) || !cubeColours().save(work.filePath(QStringLiteral("cube.png"))))
        return 1;
    return photoTable(photos, work, convert) && greyTable(work, convert) ? 0 : 1;
}
