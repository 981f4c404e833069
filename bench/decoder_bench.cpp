// The PNG reader on a 24-megapixel photo against the plainest libpng read
// of the same bytes (what pngtest does: every row into one buffer, no
// transformation, nothing kept).
#include "decoders/png_decoder.h"
#include "support/photo_generator.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <benchmark/benchmark.h>
#include <cstring>
#include <png.h>
#include <vector>

namespace {

constexpr QSize PhotoSize(6000, 4000);

// Written once and kept in the temporary folder between runs.
const QByteArray &pngPhoto()
{
    static const QByteArray bytes = [] {
        const QString path = QDir::temp().filePath(QStringLiteral("tessaly-bench-photo-6000x4000.png"));
        QFile file(path);
        if (!file.exists()) {
            QImageWriter writer(path, "PNG");
            if (!writer.write(photoLikePicture(PhotoSize, 24)))
                qFatal("cannot write %s", qPrintable(path));
        }
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    return bytes;
}

void openPng(benchmark::State &state)
{
    const QByteArray &bytes = pngPhoto();
    for (auto _ : state) {
        const DecodedPicture decoded = PngDecoder().decode(bytes, {qint64(1) << 30, nullptr});
        if (decoded.outcome != DecodedPicture::Outcome::Decoded) {
            state.SkipWithError("the photo was not read");
            break;
        }
        benchmark::DoNotOptimize(decoded.image.constBits());
    }
}

struct Memory {
    const QByteArray &bytes;
    qsizetype at = 0;
};

void readMemory(png_structp png, png_bytep into, size_t count)
{
    auto *memory = static_cast<Memory *>(png_get_io_ptr(png));
    std::memcpy(into, memory->bytes.constData() + memory->at, count);  // the file is sound
    memory->at += qsizetype(count);
}

void floorPng(benchmark::State &state)
{
    const QByteArray &bytes = pngPhoto();
    for (auto _ : state) {
        Memory memory{bytes};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_read_fn(png, &memory, readMemory);
        png_read_info(png, info);
        std::vector<uchar> row(png_get_rowbytes(png, info));
        for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y)
            png_read_row(png, row.data(), nullptr);
        png_read_end(png, nullptr);
        benchmark::DoNotOptimize(row.data());
        png_destroy_read_struct(&png, &info, nullptr);
    }
}

BENCHMARK(openPng)->Name("Open/png24")->Unit(benchmark::kMillisecond);
BENCHMARK(floorPng)->Name("Floor/libpng24")->Unit(benchmark::kMillisecond);

}  // namespace
