// tessaly-bench-files FOLDER: writes what bench/compare.sh works on, the
// 8000 x 6000 photo of the benchmarks (large.jpg), seeded photo-like JPEGs
// at quality 90 of 4000 x 3000 (photo.jpg), 1152 x 864 (small.jpg),
// 300 x 300 (tiny.jpg) and 216 x 216, a face's own size (side216.jpg), and
// the 125 colours of the cube (cube.png).
#include "bench/large_photo.h"
#include "gif/colour_cube.h"
#include "support/photo_generator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <cstdio>

namespace {

bool writePhoto(const QDir &folder, const char *name, QSize size)
{
    QImageWriter photo(folder.filePath(QString::fromLatin1(name)), "JPEG");
    photo.setQuality(90);
    return photo.write(photoLikePicture(size, 7));
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: tessaly-bench-files FOLDER\n", stderr);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QImage cube(ColourCube::Colours, 1, QImage::Format_RGB32);
    for (int i = 0; i < ColourCube::Colours; ++i)
        cube.setPixel(i, 0, ColourCube::palette()[i]);
    const QString large = folder.filePath(QStringLiteral("large.jpg"));
    QFile::remove(large);
    const bool written = writePhoto(folder, "photo.jpg", {4000, 3000}) &&
                         writePhoto(folder, "small.jpg", {1152, 864}) && writePhoto(folder, "tiny.jpg", {300, 300}) &&
                         writePhoto(folder, "side216.jpg", {216, 216}) &&
                         cube.save(folder.filePath(QStringLiteral("cube.png"))) && QFile::copy(largePhotoJpeg(), large);
    return written ? 0 : 1;
}
