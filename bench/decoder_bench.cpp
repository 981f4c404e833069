// The PNG, WebP and TIFF readers on a 24-megapixel photo against the
// plainest read of the same bytes by their libraries (what pngtest and dwebp
// do: every row, strip or tile into one buffer, nothing kept), and how soon
// a cancel ends each decode.
#include "decoders/png_decoder.h"
#include "decoders/tiff_decoder.h"
#include "decoders/tiff_file.h"
#include "decoders/webp_decoder.h"
#include "support/photo_generator.h"
#include "support/tiff_files.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QSaveFile>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <png.h>
#include <thread>
#include <vector>
#include <webp/decode.h>
#include <webp/encode.h>

namespace {

constexpr QSize PhotoSize(6000, 4000);
// 2^30 is 1,073,741,824. The decoders and floorTiff's TiffFile get the same limit, so the
// comparison does not hang on it.
constexpr qint64 Limit = qint64(1) << 30;

// Written once and kept in the temporary folder between runs.
QByteArray keptFile(const QString &name, const std::function<QByteArray(const QImage &)> &encode)
{
    // The name is the key to the kept file: an existing one is read as it is. After a change to
    // PhotoSize, the seed 24 or an encoder's settings, the file needs a new name or must be
    // deleted, or the old bytes are measured.
    const QString path = QDir::temp().filePath(name);
    QFile file(path);
    if (!file.exists()) {
        QSaveFile out(path);
        // QSaveFile puts the file under its name at commit, so a run broken off halfway leaves no
        // partial file for exists() to accept. The test for <= 0 catches a failed write (-1) and
        // an encoder that returned nothing (0).
        if (!out.open(QIODevice::WriteOnly) || out.write(encode(photoLikePicture(PhotoSize, 24))) <= 0 || !out.commit())
            qFatal("cannot write %s", qPrintable(path));
    }
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

const QByteArray &pngPhoto()
{
    // The static is filled on the first call. Callers fetch the bytes before their timed loop, so
    // neither encoding nor reading the file counts.
    static const QByteArray bytes =
        keptFile(QStringLiteral("tessaly-bench-photo-6000x4000.png"), [](const QImage &photo) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter(&buffer, "PNG").write(photo);
            return png;
        });
    return bytes;
}

const QByteArray &webpPhoto()
{
    static const QByteArray bytes =
        keptFile(QStringLiteral("tessaly-bench-photo-6000x4000-q85.webp"), [](const QImage &photo) {
            uint8_t *out = nullptr;
            // The encoder reads bytes in the order B, G, R, A, which is how a 32-bit QRgb lies in
            // memory on a little-endian machine. On failure it returns 0, the array stays empty,
            // and keptFile ends the run.
            const size_t size =
                WebPEncodeBGRA(photo.constBits(), photo.width(), photo.height(), int(photo.bytesPerLine()), 85, &out);
            // QByteArray copies the encoder's buffer, so the buffer can be freed right after, and
            // must be freed with WebPFree.
            const QByteArray webp(reinterpret_cast<const char *>(out), qsizetype(size));
            WebPFree(out);
            return webp;
        });
    return bytes;
}

// How TIFF writers lay a photo out.
struct TiffWriting {
    // Also the key of tiffPhoto's map and the last part of the benchmark's name, so it has to
    // differ between layouts.
    const char *name;
    uint16_t compression;
    uint32_t rowsPerStrip;  // 0: one strip, or tiles
    bool tiled;
};

// Sixteen rows a strip make 4000 / 16 = 250 strips. The order matters: Cancel/tiff24 takes entry 1
// and counts on its being the one in a single strip.
const TiffWriting TiffWritings[] = {
    {"deflate16Rows", COMPRESSION_ADOBE_DEFLATE, 16, false},
    {"deflateOneStrip", COMPRESSION_ADOBE_DEFLATE, 0, false},
    {"lzw16Rows", COMPRESSION_LZW, 16, false},
    {"uncompressed16Rows", COMPRESSION_NONE, 16, false},
    {"deflateTiles256", COMPRESSION_ADOBE_DEFLATE, 0, true},
};

// Written with libtiff into memory, once a layout.
const QByteArray &tiffPhoto(const TiffWriting &layout)
{
    // The map compares the name pointers, not their text, which works because callers pass
    // elements of the one TiffWritings array. Adding to a std::map moves no other entry, so
    // references returned earlier stay valid.
    static std::map<const char *, QByteArray> files;
    QByteArray &bytes = files[layout.name];
    if (bytes.isEmpty()) {
        // The same size and seed as in keptFile, so the three formats hold the same picture.
        const QImage photo = photoLikePicture(PhotoSize, 24);
        TiffLayout tiff;
        tiff.size = PhotoSize;
        tiff.compression = layout.compression;
        tiff.rowsPerStrip = layout.rowsPerStrip;
        if (layout.tiled)
            tiff.tile = {256, 256};
        // Called for sample s of the pixel at x, y: 0 is red, 1 green and 2 blue. The cast needs a
        // photo of 32-bit pixels.
        bytes = tiffFile(tiff, [&](int x, int y, int s) {
            const QRgb p = reinterpret_cast<const QRgb *>(photo.constScanLine(y))[x];
            return uint32_t(s == 0 ? qRed(p) : s == 1 ? qGreen(p) : qBlue(p));
        });
    }
    return bytes;
}

// Times a whole decode, including the release of the decoded picture at the end of each pass. No
// cancel flag is given, and any outcome but Decoded ends the benchmark with an error instead of a
// time.
void open(benchmark::State &state, const PictureDecoder &decoder, const QByteArray &bytes)
{
    for (auto _ : state) {
        const DecodedPicture decoded = decoder.decode(bytes, {Limit, nullptr});
        if (decoded.outcome != DecodedPicture::Outcome::Decoded) {
            state.SkipWithError("the photo was not read");
            break;
        }
        benchmark::DoNotOptimize(decoded.image.constBits());
    }
}

// The read position in a file held in memory. It refers to the bytes without owning them, so they
// must outlive the read.
struct Memory {
    const QByteArray &bytes;
    qsizetype at = 0;
};

void readMemory(png_structp png, png_bytep into, size_t count)
{
    // libpng hands back the pointer given to png_set_read_fn. It asks for the file's bytes in
    // order, so the position has to move on by count after each call.
    auto *memory = static_cast<Memory *>(png_get_io_ptr(png));
    std::memcpy(into, memory->bytes.constData() + memory->at, count);  // the file is sound
    memory->at += qsizetype(count);
}

void floorPng(benchmark::State &state)
{
    const QByteArray &bytes = pngPhoto();
    for (auto _ : state) {
        // A new Memory for each pass starts again at byte 0.
        Memory memory{bytes};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_read_fn(png, &memory, readMemory);
        png_read_info(png, info);
        // One row is the only pixel storage, and each row overwrites the last. With no
        // transformation set, its size is that of a row as the file stores it.
        std::vector<uchar> row(png_get_rowbytes(png, info));
        // One pass over the rows is enough for a picture that is not interlaced.
        for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y)
            png_read_row(png, row.data(), nullptr);
        // Reads on through the chunks after the pixels to the end of the file, so the whole file
        // counts in the time.
        png_read_end(png, nullptr);
        benchmark::DoNotOptimize(row.data());
        png_destroy_read_struct(&png, &info, nullptr);
    }
}

void floorWebp(benchmark::State &state)
{
    const QByteArray &bytes = webpPhoto();
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
    // A row is 6000 x 4 = 24,000 bytes and the picture 96,000,000. The buffer is made before the
    // loop, so its allocation is not timed.
    const size_t stride = size_t(PhotoSize.width()) * 4;
    std::vector<uint8_t> pixels(stride * size_t(PhotoSize.height()));
    for (auto _ : state) {
        WebPDecodeBGRAInto(data, size_t(bytes.size()), pixels.data(), pixels.size(), int(stride));
        benchmark::DoNotOptimize(pixels.data());
    }
}

// Every strip or tile through libtiff into one buffer.
void floorTiff(benchmark::State &state, const QByteArray &bytes)
{
    for (auto _ : state) {
        // Opened anew in each pass, so reading the file's directory is timed along with the
        // pixels.
        const TiffFile file(bytes, Limit);
        TIFF *tiff = file.handle();
        const bool tiled = TIFFIsTiled(tiff);
        // Sized for one tile or strip and used again for the next. With deflateOneStrip that is
        // the whole picture.
        std::vector<uchar> buffer(size_t(tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff)));
        // Tiles at the right and bottom edges count in full: 6000 / 256 gives 24 across and 4000 /
        // 256 gives 16 down.
        const uint32_t count = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
        for (uint32_t i = 0; i < count; ++i) {
            if (tiled)
                TIFFReadEncodedTile(tiff, i, buffer.data(), tmsize_t(buffer.size()));
            else
                TIFFReadEncodedStrip(tiff, i, buffer.data(), tmsize_t(buffer.size()));
        }
        benchmark::DoNotOptimize(buffer.data());
    }
}

// From the cancel to the end of the decode, which runs on a thread of its
// own and is well under way when the flag is set.
void cancel(benchmark::State &state, const PictureDecoder &decoder, const QByteArray &bytes)
{
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        std::atomic_bool cancelled = false;
        Clock::time_point ended;
        // The thread uses the flag and the end time by reference, so it must be joined before this
        // pass of the loop ends.
        std::thread decode([&] {
            benchmark::DoNotOptimize(decoder.decode(bytes, {Limit, &cancelled}).image.constBits());
            ended = Clock::now();
        });
        // The decode has to take longer than this wait. If it ended sooner, ended would lie before
        // set and the time would be negative.
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        const Clock::time_point set = Clock::now();
        cancelled = true;
        // ended is a plain variable written by the other thread; the join is what makes it right
        // to read it below.
        decode.join();
        // Given in seconds. It is the reported time only because these benchmarks are registered
        // with UseManualTime; otherwise the 40 ms wait would count too.
        state.SetIterationTime(std::chrono::duration<double>(ended - set).count());
    }
}

const PngDecoder Png;
const WebPDecoder WebP;
const TiffDecoder Tiff;

// Initialising this constant registers the benchmarks before main runs. The photos are fetched
// inside the benchmark functions, so a filtered run prepares just the files it needs.
const bool Registered = [] {
    benchmark::RegisterBenchmark("Open/png24", [](benchmark::State &s) {
        open(s, Png, pngPhoto());
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Floor/libpng24", floorPng)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Open/webp24", [](benchmark::State &s) {
        open(s, WebP, webpPhoto());
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Floor/dwebp24", floorWebp)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Cancel/png24", [](benchmark::State &s) { cancel(s, Png, pngPhoto()); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Cancel/webp24", [](benchmark::State &s) { cancel(s, WebP, webpPhoto()); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    for (const TiffWriting &layout : TiffWritings) {
        // The capture by reference outlives the loop because layout refers to an element of the
        // static array, not to a copy.
        benchmark::RegisterBenchmark((std::string("Open/tiff24/") + layout.name).c_str(), [&](benchmark::State &s) {
            open(s, Tiff, tiffPhoto(layout));
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Floor/libtiff24/") + layout.name).c_str(), [&](benchmark::State &s) {
            floorTiff(s, tiffPhoto(layout));
        })->Unit(benchmark::kMillisecond);
    }
    // A picture in one strip, read by rows.
    benchmark::RegisterBenchmark("Cancel/tiff24",
                                 [](benchmark::State &s) { cancel(s, Tiff, tiffPhoto(TiffWritings[1])); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
