// Random bytes through the open path, under each of the names the open
// dialog accepts: the loader must either give a picture within its decode
// limit or a text naming the file. A picture it gives goes on through the
// workspace, the crop and the encoder, as a save of it would.
#include "gif/gif_encoder.h"
#include "workspace/circle_crop.h"
#include "workspace/picture_loader.h"
#include "workspace/workspace_model.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "open fuzz: %s\n", what);
        std::abort();
    }
}

QString tempPath(const char *suffix)
{
    return QStringLiteral("/tmp/tessaly-open-fuzz-%1%2").arg(getpid()).arg(QLatin1String(suffix));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    // The decoders' complaints about damaged files would drown the report.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The last byte picks the name; the content decides the format.
    constexpr std::array Suffixes = {".jpg", ".gif", ".bmp", ".JPG", ".jpeg"};
    const char *suffix = Suffixes[size ? data[size - 1] % Suffixes.size() : 0];
    const QString input = tempPath(suffix);
    {
        QFile file(input);
        require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the input file");
        require(file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size), "short write");
    }

    const PictureLoadResult loaded = PictureLoader::load(input);
    QFile::remove(input);
    if (!loaded.ok()) {
        require(loaded.failure && loaded.failure.path == input, "the refusal does not name the file");
        return 0;
    }
    require(!loaded.failure, "a picture and a failure at once");
    const QImage &picture = loaded.image;
    require(picture.width() > 0 && picture.height() > 0, "an empty picture");
    require(picture.sizeInBytes() <= qsizetype(PictureLoader::AllocationLimitMb) * 1024 * 1024,
            "a picture beyond the decode limit");

    WorkspaceModel workspace;
    workspace.open(picture.size());
    workspace.zoomIn();
    CircleCrop crop;
    crop.crop(picture, workspace.pictureRect());
    const QString output = tempPath(".gif");
    GIF encoder;
    const GifResult saved = encoder.SaveGIF(crop.result(), output, &crop.result(), true);
    require(saved.isWritten(), "the crop of an opened picture was not saved");
    require(QImage(output).size() == QSize(216, 216), "the saved crop does not read back as 216 x 216");
    QFile::remove(output);
    return 0;
}
