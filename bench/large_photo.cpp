#include "bench/large_photo.h"

#include "support/photo_generator.h"

#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QSaveFile>

namespace {
constexpr int Width = 8000;
constexpr int Height = 6000;
constexpr quint32 Seed = 20240611;
constexpr int Quality = 90;
}  // namespace

QString largePhotoJpeg()
{
    // Making the picture takes seconds; a file of this name is the same
    // picture, so it is kept between runs.
    const QString path = QDir::temp().filePath(
        QStringLiteral("tessaly-bench-photo-%1x%2-%3-q%4.jpg").arg(Width).arg(Height).arg(Seed).arg(Quality));
    if (QFile::exists(path))
        return path;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QImageWriter writer(&file, "JPEG");
    writer.setQuality(Quality);
    if (!writer.write(photoLikePicture(QSize(Width, Height), Seed)) || !file.commit())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}
