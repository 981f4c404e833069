// Random bytes through the open path, as a file's bytes in memory: the
// loader must either give a picture within its decode limit or a failure
// naming the file. A picture it gives goes on through the workspace, the
// crop and the encoder, as a save of it would. tessaly-export's decode of
// only the part the crop reads must refuse the same damaged files and give
// the same crop. Seeded with the picture corpus and the hostile files.
#include "decoders/picture_loader.h"
#include "face/circle_crop.h"
#include "gif/gif_encoder.h"
#include "place/workspace_geometry.h"
#include "place/workspace_model.h"
#include "render/workspace_painter.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "open fuzz: %s\n", what);
        std::abort();
    }
}

// Where the saved crop goes: a folder of the run's own, gone at its end.
QString outputPath()
{
    static const QTemporaryDir folder;
    return folder.filePath(QStringLiteral("face.gif"));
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
    // The bytes as a file's are read into memory: the content decides the format.
    const QString input = QStringLiteral("fuzz.jpg");
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const PictureLevelsResult loaded = PictureLoader::decodeLevels(bytes, input);
    // Zoomed in one step, as below: the part of the picture the crop reads.
    const PictureLevelsResult part = PictureLoader::decodePart(bytes, input, [](QSize pictureSize) {
        WorkspaceModel workspace;
        workspace.open(pictureSize);
        workspace.zoomIn();
        return WorkspacePainter::sourceRect(pictureSize, workspace.pictureRect(),
                                            QRectF(WorkspaceGeometry::cropPixels()));
    });
    if (!loaded.ok()) {
        require(loaded.failure && loaded.failure.path == input, "the refusal does not name the file");
        require(loaded.failure.kind != Failure::Kind::Damaged || !part.ok(), "the part of a damaged file was taken");
        return 0;
    }
    require(part.ok(), "the part of a sound file was refused");
    require(!loaded.failure, "a picture and a failure at once");
    const QImage &picture = loaded.picture.picture();
    require(picture.width() > 0 && picture.height() > 0, "an empty picture");
    require(picture.sizeInBytes() <= qsizetype(PictureLoader::AllocationLimitMb) * 1024 * 1024,
            "a picture beyond the decode limit");

    WorkspaceModel workspace;
    workspace.open(picture.size());
    workspace.zoomIn();
    CircleCrop crop;
    crop.crop(loaded.picture, workspace.pictureRect());
    CircleCrop partCrop;
    partCrop.crop(part.picture, workspace.pictureRect());
    require(partCrop.result() == crop.result(), "the part's crop differs from the whole picture's");
    const QString output = outputPath();
    GIF encoder;
    const GifResult saved = encoder.SaveGIF(crop.result(), output, &crop.result(), true);
    require(saved.isWritten(), "the crop of an opened picture was not saved");
    require(QImage(output).size() == QSize(216, 216), "the saved crop does not read back as 216 x 216");
    QFile::remove(output);
    return 0;
}
