// tessaly-bench-files FOLDER: writes what bench/compare.sh works on, the
// 8000 x 6000 photo of the benchmarks (large.jpg), a seeded 4000 x 3000
// photo-like JPEG at quality 90 (photo.jpg) and the 125 colours of the cube
// (cube.png).
#include "bench/large_photo.h"
#include "gif/colour_cube.h"
#include "support/photo_generator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: tessaly-bench-files FOLDER\n", stderr);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QImageWriter photo(folder.filePath(QStringLiteral("photo.jpg")), "JPEG");
    photo.setQuality(90);
    QImage cube(ColourCube::Colours, 1, QImage::Format_RGB32);
    for (int i = 0; i < ColourCube::Colours; ++i)
        cube.setPixel(i, 0, ColourCube::palette()[i]);
    const QString large = folder.filePath(QStringLiteral("large.jpg"));
    QFile::remove(large);
    const bool written = photo.write(photoLikePicture(QSize(4000, 3000), 7)) &&
                         cube.save(folder.filePath(QStringLiteral("cube.png"))) && QFile::copy(largePhotoJpeg(), large);
    return written ? 0 : 1;
}
