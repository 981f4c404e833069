// A 48-megapixel photo from file to paintable picture, against
// libjpeg-turbo's own decode of the file; one drag frame of the workspace at
// a few zooms; the save of the circle, with and without dithering; a quarter
// turn.
#include "app/workspace_view.h"
#include "bench/large_photo.h"
#include "decoders/picture_loader.h"
#include "face/circle_crop.h"
#include "face/face_writer.h"
#include "place/picture_document.h"
#include "render/picture_turn.h"
#include "support/photo_generator.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <tuple>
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

// An open frames the photo, zoomed out until it just covers the circle; the
// zoom steps of the benchmarks count from factor 1.
void toFactorOne(WorkspaceModel &model)
{
    while (model.picScale() < 1 && model.zoomIn()) {}
}

// The window's workspace, painted as a drag repaints it: the picture centred
// under the circle at the factor, moved a key step each frame, the face in
// the circle in the nearest colours or, for the preview frames, dithered.
void frame(benchmark::State &state, int zoomSteps, FaceColours colours)
{
    PictureDocument document;
    document.open(photo());
    document.setFaceColours(colours);
    document.keepLevels(PictureLevels::build(photo()));
    WorkspaceModel &model = document.model();
    toFactorOne(model);
    for (int i = 0; i < std::abs(zoomSteps); ++i)
        zoomSteps > 0 ? model.zoomIn() : model.zoomOut();
    WorkspaceView view;
    view.setDocument(&document);
    QImage screen(view.size(), QImage::Format_ARGB32_Premultiplied);
    view.render(&screen);
    bool right = true;
    for (auto _ : state) {
        model.moveBySteps(right ? 1 : -1, 0);
        right = !right;
        view.render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.counters["factor"] = model.picScale();
}

void buildLevels(benchmark::State &state)
{
    for (auto _ : state) {
        const PictureLevels levels = PictureLevels::build(photo());
        benchmark::DoNotOptimize(levels.level(2).constBits());
    }
}

// Each zoom step of a walk from factor 1 down to the smallest and back, with
// the levels built as the window builds them once the picture is shown:
// the step's model change and the repaint of the workspace.
void zoomWalk(benchmark::State &state, const QImage &picture)
{
    PictureDocument document;
    document.open(picture);
    document.keepLevels(PictureLevels::build(picture));
    WorkspaceModel &model = document.model();
    WorkspaceView view;
    view.setDocument(&document);
    QImage screen(view.size(), QImage::Format_ARGB32_Premultiplied);
    view.render(&screen);
    std::vector<double> steps;
    const auto step = [&](bool zoomIn) {
        const auto start = std::chrono::steady_clock::now();
        const bool changed = zoomIn ? model.zoomIn() : model.zoomOut();
        view.render(&screen);
        steps.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        return changed;
    };
    float smallest = 1;
    for (auto _ : state) {
        while (step(false)) {}
        smallest = model.picScale();
        while (model.picScale() < 1)
            step(true);
    }
    std::sort(steps.begin(), steps.end());
    state.counters["median_ms"] = steps[steps.size() / 2];
    state.counters["worst_ms"] = steps.back();
    state.counters["smallest"] = smallest;
}

// The save of the circle at factor 1, or zoomed out so far that the crop
// draws from a kept level.
void saveCircle(benchmark::State &state, FaceColours colours, int zoomOutSteps)
{
    WorkspaceModel model;
    model.open(photo().size());
    toFactorOne(model);
    for (int i = 0; i < zoomOutSteps; ++i)
        model.zoomOut();
    const PictureLevels levels = zoomOutSteps > 0 ? PictureLevels::build(photo()) : PictureLevels(photo());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("face.gif"));
    CircleCrop crop;
    for (auto _ : state) {
        const GifResult result = FaceWriter::write(crop, levels, model.pictureRect(), path, {}, colours);
        if (!result.isWritten()) {
            state.SkipWithError("the face was not written");
            break;
        }
    }
}

// A quarter turn of the photo's pixels, as Ctrl+R makes it.
void rotate(benchmark::State &state)
{
    for (auto _ : state) {
        const QImage turned = PictureTurn::turned(photo(), 1);
        benchmark::DoNotOptimize(turned.constBits());
    }
}

// Registered by hand: the names must come out exactly as given.
const bool Registered = [] {
    benchmark::RegisterBenchmark("Open/jpeg48", open)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Floor/djpeg48", floorDecode)->Unit(benchmark::kMillisecond);
    using C = FaceColours;
    const std::tuple<const char *, int, C> frames[] = {
        {"z0.0625", -5, C::Nearest},
        {"z0.25", -3, C::Nearest},
        {"z1", 0, C::Nearest},
        {"z4", 12, C::Nearest},
        {"z32", 124, C::Nearest},
        {"z1preview", 0, C::Dithered},
        {"z0.25preview", -3, C::Dithered},
    };
    for (const auto &[name, steps, colours] : frames)
        benchmark::RegisterBenchmark((std::string("Frame/") + name).c_str(), frame, steps, colours)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Save/circle", saveCircle, FaceColours::Nearest, 0)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Save/circleDither", saveCircle, FaceColours::Dithered, 0)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Save/circle0.0625", saveCircle, FaceColours::Nearest, 5)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Levels/build48", buildLevels)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Rotate/48", rotate)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Zoom/step48", [](benchmark::State &state) {
        zoomWalk(state, photo());
    })->Unit(benchmark::kMillisecond);
    // 16000 x 12000, made in memory: no decoder is timed.
    benchmark::RegisterBenchmark(
        "Zoom/step192", [](benchmark::State &state) { zoomWalk(state, photoLikePicture(QSize(16000, 12000), 192)); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
    return true;
}();

}  // namespace
