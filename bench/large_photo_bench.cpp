// A 48-megapixel photo from file to paintable picture, against
// libjpeg-turbo's own decode of the file; one drag frame of the workspace at
// a few zooms; the save of the circle.
#include "app/workspace_view.h"
#include "bench/large_photo.h"
#include "workspace/circle_crop.h"
#include "workspace/face_writer.h"
#include "workspace/picture_document.h"
#include "workspace/picture_loader.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace {

const QImage &photo()
{
    static const QImage picture = PictureLoader::load(largePhotoJpeg()).image;
    return picture;
}

void open(benchmark::State &state)
{
    const QString path = largePhotoJpeg();
    for (auto _ : state) {
        const PictureLoadResult loaded = PictureLoader::load(path);
        if (!loaded.ok()) {
            state.SkipWithError("the photo was not read");
            break;
        }
        benchmark::DoNotOptimize(loaded.image.constBits());
    }
}

// What djpeg does: the file through libjpeg-turbo, row by row, in the
// format the workspace paints, with nothing kept.
void floorDecode(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(largePhotoJpeg());
    for (auto _ : state) {
        FILE *file = std::fopen(path.constData(), "rb");
        jpeg_decompress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error(&errors);  // the file is sound: an error ends the process
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, file);
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_EXT_BGRX;
        jpeg_start_decompress(&info);
        const int rows = 16;
        std::vector<uchar> band(size_t(rows) * info.output_width * 4);
        JSAMPROW pointers[rows];
        for (int j = 0; j < rows; ++j)
            pointers[j] = band.data() + size_t(j) * info.output_width * 4;
        while (info.output_scanline < info.output_height)
            jpeg_read_scanlines(&info, pointers, rows);
        benchmark::DoNotOptimize(band.data());
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        std::fclose(file);
    }
}

// The window's workspace, painted as a drag repaints it: the picture centred
// under the circle at the factor, moved a key step each frame.
void frame(benchmark::State &state, int zoomSteps)
{
    PictureDocument document;
    document.open(photo());
    WorkspaceModel &model = document.model();
    for (int i = 0; i < std::abs(zoomSteps); ++i)
        zoomSteps > 0 ? model.zoomIn() : model.zoomOut();
    WorkspaceView view;
    view.setDocument(&document);
    QImage screen(view.size(), QImage::Format_ARGB32_Premultiplied);
    view.render(&screen);  // makes the level outside the timing
    bool right = true;
    for (auto _ : state) {
        model.keyPress(right ? Qt::Key_Right : Qt::Key_Left);
        right = !right;
        view.render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.counters["factor"] = model.picScale();
}

void saveCircle(benchmark::State &state)
{
    WorkspaceModel model;
    model.open(photo().size());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("face.gif"));
    CircleCrop crop;
    for (auto _ : state) {
        const GifResult result = FaceWriter::write(crop, photo(), model.pictureRect(), path);
        if (!result.isWritten()) {
            state.SkipWithError(qPrintable(result.error));
            break;
        }
    }
}

// Registered by hand: the names must come out exactly as given.
const bool Registered = [] {
    benchmark::RegisterBenchmark("Open/jpeg48", open)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Floor/djpeg48", floorDecode)->Unit(benchmark::kMillisecond);
    const std::pair<const char *, int> zooms[] = {{"z0.25", -3}, {"z1", 0}, {"z4", 12}, {"z32", 124}};
    for (const auto &[name, steps] : zooms)
        benchmark::RegisterBenchmark((std::string("Frame/") + name).c_str(), frame, steps)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Save/circle", saveCircle)->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
