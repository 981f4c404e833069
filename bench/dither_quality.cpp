// tessaly-dither-quality [--convert PROGRAM] [--keep FOLDER] PHOTO...
//
// How like the photo a face looks, as the eye sees it at a normal distance:
// each photo is opened as the window opens it, zoomed in quarter steps until
// its shorter side just covers the circle, and cut out; the crop, the face
// Tessaly saves from it and ImageMagick's Floyd-Steinberg remap of it onto
// the 125 cube colours are blurred (Gaussian, sigma 1 pixel, each channel),
// and the blurred faces are compared with the blurred crop as the root mean
// square over the opaque pixels at least 3 pixels inside the circle's edge.
// Prints one row a photo and the means; a table to read, not a test.
#include "gif/colour_cube.h"
#include "gif/indexed_picture.h"
#include "face/circle_crop.h"
#include "face/face_writer.h"
#include "front/failure_reason.h"
#include "decoders/picture_loader.h"
#include "place/workspace_geometry.h"
#include "place/workspace_model.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double Sigma = 1.0;
constexpr int BlurRadius = 4;  // taps beyond 4 sigma weigh nothing at 8 bits
constexpr int Inset = 3;  // pixels kept away from the circle's edge

// One channel of a picture as numbers, row by row.
using Plane = std::vector<double>;

bool opaque(QRgb pixel) { return qAlpha(pixel) >= IndexedPicture::OpaqueAlpha; }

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

// The face minus the crop, one plane a channel; nothing outside the crop's
// opaque pixels, where the clock shows its own background either way.
std::array<Plane, 3> difference(const QImage &face, const QImage &crop)
{
    std::array<Plane, 3> planes;
    for (Plane &plane : planes)
        plane.assign(static_cast<size_t>(crop.width()) * crop.height(), 0.0);
    for (int y = 0; y < crop.height(); ++y)
        for (int x = 0; x < crop.width(); ++x) {
            const QRgb original = crop.pixel(x, y);
            if (!opaque(original))
                continue;
            const QRgb made = face.pixel(x, y);
            const size_t i = static_cast<size_t>(y) * crop.width() + x;
            planes[0][i] = qRed(made) - qRed(original);
            planes[1][i] = qGreen(made) - qGreen(original);
            planes[2][i] = qBlue(made) - qBlue(original);
        }
    return planes;
}

std::array<double, 2 * BlurRadius + 1> gaussian()
{
    std::array<double, 2 * BlurRadius + 1> taps;
    double sum = 0;
    for (int i = -BlurRadius; i <= BlurRadius; ++i)
        sum += taps[i + BlurRadius] = std::exp(-i * i / (2 * Sigma * Sigma));
    for (double &tap : taps)
        tap /= sum;
    return taps;
}

// Blurring is linear, so the blurred face less the blurred crop is the
// blurred difference; beyond the square the difference is 0.
Plane blurred(const Plane &plane, int width, int height)
{
    static const auto taps = gaussian();
    Plane across(plane.size(), 0.0), result(plane.size(), 0.0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int i = -BlurRadius; i <= BlurRadius; ++i)
                if (x + i >= 0 && x + i < width)
                    across[y * width + x] += taps[i + BlurRadius] * plane[y * width + x + i];
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int i = -BlurRadius; i <= BlurRadius; ++i)
                if (y + i >= 0 && y + i < height)
                    result[y * width + x] += taps[i + BlurRadius] * across[(y + i) * width + x];
    return result;
}

// Opaque pixels whose every pixel within Inset is opaque too.
bool wellInside(const QImage &crop, int x, int y)
{
    for (int dy = -Inset; dy <= Inset; ++dy)
        for (int dx = -Inset; dx <= Inset; ++dx) {
            if (dx * dx + dy * dy > Inset * Inset)
                continue;
            if (!crop.valid(x + dx, y + dy) || !opaque(crop.pixel(x + dx, y + dy)))
                return false;
        }
    return true;
}

double blurredError(const QImage &face, const QImage &crop)
{
    const std::array<Plane, 3> planes = difference(face.convertToFormat(QImage::Format_ARGB32), crop);
    double sum = 0;
    long count = 0;
    for (const Plane &plane : planes) {
        const Plane blur = blurred(plane, crop.width(), crop.height());
        for (int y = 0; y < crop.height(); ++y)
            for (int x = 0; x < crop.width(); ++x)
                if (wellInside(crop, x, y)) {
                    sum += blur[y * crop.width() + x] * blur[y * crop.width() + x];
                    ++count;
                }
    }
    return count ? std::sqrt(sum / count) : 0.0;
}

QImage cubeColours()
{
    QImage cube(ColourCube::Colours, 1, QImage::Format_RGB32);
    std::copy_n(ColourCube::palette().begin(), ColourCube::Colours, reinterpret_cast<QRgb *>(cube.bits()));
    return cube;
}

struct Row {
    double nearest, ours, magick;
};

// The three errors of one photo; false when a step failed.
bool measure(const QString &photoPath, const QDir &work, const QString &convert, Row &row)
{
    const PictureLoadResult loaded = PictureLoader::load(photoPath);
    if (!loaded.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(FailureReason::text(loaded.failure)));
        return false;
    }
    const QString name = QFileInfo(photoPath).completeBaseName();
    const QString cropPath = work.filePath(name + QStringLiteral("-crop.png"));
    const QString nearestPath = work.filePath(name + QStringLiteral("-nearest.gif"));
    const QString oursPath = work.filePath(name + QStringLiteral("-dithered.gif"));
    const QString magickPath = work.filePath(name + QStringLiteral("-magick.png"));
    const QRectF place = placeToCover(loaded.image.size());
    CircleCrop crop;
    if (!FaceWriter::write(crop, loaded.image, place, nearestPath).isWritten() ||
        !FaceWriter::write(crop, loaded.image, place, oursPath, {}, FaceColours::Dithered).isWritten() ||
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
    row = {blurredError(QImage(nearestPath), crop.result()), blurredError(QImage(oursPath), crop.result()),
           blurredError(QImage(magickPath), crop.result())};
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
    std::printf("%-20s %9s %9s %11s %9s\n", "photo", "nearest", "Tessaly", "ImageMagick", "ratio");
    Row total{0, 0, 0};
    for (const QString &photo : photos) {
        Row row;
        if (!measure(photo, work, convert, row))
            return 1;
        std::printf("%-20s %9.3f %9.3f %11.3f %9.3f\n", qPrintable(QFileInfo(photo).completeBaseName()), row.nearest,
                    row.ours, row.magick, row.ours / row.magick);
        total = {total.nearest + row.nearest, total.ours + row.ours, total.magick + row.magick};
    }
    const double n = photos.size();
    std::printf("%-20s %9.3f %9.3f %11.3f %9.3f\n", "mean", total.nearest / n, total.ours / n, total.magick / n,
                total.ours / total.magick);
    return 0;
}
