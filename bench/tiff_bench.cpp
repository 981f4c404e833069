// A 24-megapixel photo-like TIFF decoded from memory, in the layouts writers
// use, against libtiff's own read of the same strips or tiles into a buffer
// (what a program that only decodes does); and how soon a cancel ends it.
#include "decoders/tiff_decoder.h"
#include "support/photo_generator.h"
#include "support/tiff_files.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>
#include <tuple>
#include <vector>

namespace {

constexpr qint64 Limit = qint64(1024) << 20;

// The three fields together are the key under which file() keeps the encoded bytes, so a field
// added here that changes the file must also join that key.
struct Layout {
    uint16_t compression;
    uint32_t rowsPerStrip;  // 0 with tiles: one strip
    bool tiled;
};

// Encodes the photo on the first request for a layout and returns the kept bytes afterwards. The
// decode and libtiffRead benchmarks of one layout therefore read identical data. The reference
// stays good while other layouts are added, because std::map does not move its elements.
const QByteArray &file(const Layout &layout)
{
    static std::map<std::tuple<uint16_t, uint32_t, bool>, QByteArray> files;
    // An unseen key inserts an empty array, and emptiness is what marks the file as still to be
    // made.
    QByteArray &bytes = files[{layout.compression, layout.rowsPerStrip, layout.tiled}];
    if (bytes.isEmpty()) {
        const QImage photo = photoLikePicture({6000, 4000}, 24);
        TiffLayout tiff;
        tiff.size = photo.size();
        tiff.compression = layout.compression;
        tiff.rowsPerStrip = layout.rowsPerStrip;
        if (layout.tiled)
            tiff.tile = {256, 256};
        // Called with a column, a row and a sample index: 0 gives red, 1 green and anything else
        // blue, so the alpha byte of the QRgb is dropped.
        bytes = tiffFile(tiff, [&](int x, int y, int s) {
            const QRgb p = reinterpret_cast<const QRgb *>(photo.constScanLine(y))[x];
            return uint32_t(s == 0 ? qRed(p) : s == 1 ? qGreen(p) : qBlue(p));
        });
    }
    return bytes;
}

void decode(benchmark::State &state, Layout layout)
{
    // Fetched before the loop, so making and encoding the photo stays out of the measured time.
    const QByteArray &bytes = file(layout);
    for (auto _ : state) {
        const DecodedPicture picture = TiffDecoder().decode(bytes, {Limit, nullptr});
        if (picture.outcome != DecodedPicture::Outcome::Decoded) {
            state.SkipWithError("the file was not read");
            break;
        }
        benchmark::DoNotOptimize(picture.image.constBits());
    }
}

// Every strip or tile decoded by libtiff into one reused buffer, nothing
// converted or kept.
void floorDecode(benchmark::State &state, Layout layout)
{
    const QByteArray &bytes = file(layout);
    for (auto _ : state) {
        // The handle given to libtiff: the callbacks get it back as thandle_t and share its read
        // position. It is made anew in each iteration and outlives the TIFFClose below.
        struct Memory {
            const QByteArray &bytes;
            toff_t at = 0;
        } memory{bytes};
        TIFF *tiff = TIFFClientOpen(
            "", "r", &memory,
            [](thandle_t h, void *into, tmsize_t n) {
                auto *m = static_cast<Memory *>(h);
                const tmsize_t count = std::min<tmsize_t>(n, tmsize_t(m->bytes.size()) - tmsize_t(m->at));
                std::memcpy(into, m->bytes.constData() + m->at, size_t(count));
                m->at += toff_t(count);
                return count;
            },
            [](thandle_t, void *, tmsize_t) { return tmsize_t(-1); },
            [](thandle_t h, toff_t offset, int whence) {
                auto *m = static_cast<Memory *>(h);
                // toff_t is unsigned, so a negative offset wraps and the sum still comes out
                // right: SEEK_END with -8 in 100 bytes gives 92.
                m->at = (whence == SEEK_CUR ? m->at : whence == SEEK_END ? toff_t(m->bytes.size()) : 0) + offset;
                return m->at;
            },
            [](thandle_t) { return 0; }, [](thandle_t h) { return toff_t(static_cast<Memory *>(h)->bytes.size()); },
            [](thandle_t h, void **base, toff_t *size) {
                // Lends libtiff the array's own memory as the mapping, without a copy; the 1
                // reports success. The unmap callback has nothing to release, since the QByteArray
                // keeps ownership.
                auto *m = static_cast<Memory *>(h);
                *base = const_cast<char *>(m->bytes.constData());
                *size = toff_t(m->bytes.size());
                return 1;
            },
            [](thandle_t, void *, toff_t) {});
        const bool tiled = TIFFIsTiled(tiff);
        std::vector<uchar> buffer(size_t(tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff)));
        // With 16 rows to a strip, 4000 rows make 250 strips; tiles of 256 cover 6000 x 4000 in 24
        // columns and 16 rows, the last ones partly outside the picture.
        const uint32_t count = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
        for (uint32_t i = 0; i < count; ++i) {
            if (tiled)
                TIFFReadEncodedTile(tiff, i, buffer.data(), tmsize_t(buffer.size()));
            else
                TIFFReadEncodedStrip(tiff, i, buffer.data(), tmsize_t(buffer.size()));
        }
        benchmark::DoNotOptimize(buffer.data());
        TIFFClose(tiff);
    }
}

// From the cancel being set, a quarter into the decode of a picture in one
// strip, to the decode's end.
void cancelled(benchmark::State &state)
{
    // A single strip offers no boundary between strips at which a cancel could be noticed, so the
    // time shows how soon it takes effect inside one.
    const QByteArray &bytes = file({COMPRESSION_ADOBE_DEFLATE, 0, false});
    for (auto _ : state) {
        // Made afresh for each iteration, because the previous one left its flag set.
        std::atomic_bool cancel = false;
        std::chrono::steady_clock::time_point set;
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            // Stored before the flag, so the interval includes the whole reaction to it. The main
            // thread reads this plain variable only after join(), which makes the write visible to
            // it.
            set = std::chrono::steady_clock::now();
            cancel = true;
        });
        const DecodedPicture picture = TiffDecoder().decode(bytes, {Limit, &cancel});
        // Taken before join(), so waiting for the thread to finish is not counted.
        const auto ended = std::chrono::steady_clock::now();
        canceller.join();
        // A finished decode has no reaction to time. The check follows join() because leaving the
        // loop body with a joinable thread would terminate the program.
        if (picture.outcome == DecodedPicture::Outcome::Decoded) {
            state.SkipWithError("the decode ended before the cancel");
            break;
        }
        // Only the reaction is reported, in seconds: a cancel set at 60 ms and a decode ending at
        // 63 ms give 0.003.
        state.SetIterationTime(std::chrono::duration<double>(ended - set).count());
    }
}

}  // namespace

BENCHMARK_CAPTURE(decode, deflateStrips, Layout{COMPRESSION_ADOBE_DEFLATE, 16, false})
    ->Name("Tiff/decode/deflate16Rows")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(floorDecode, deflateStrips, Layout{COMPRESSION_ADOBE_DEFLATE, 16, false})
    ->Name("Tiff/libtiffRead/deflate16Rows")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, deflateOneStrip, Layout{COMPRESSION_ADOBE_DEFLATE, 0, false})
    ->Name("Tiff/decode/deflateOneStrip")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(floorDecode, deflateOneStrip, Layout{COMPRESSION_ADOBE_DEFLATE, 0, false})
    ->Name("Tiff/libtiffRead/deflateOneStrip")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, lzwStrips, Layout{COMPRESSION_LZW, 16, false})
    ->Name("Tiff/decode/lzw16Rows")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(floorDecode, lzwStrips, Layout{COMPRESSION_LZW, 16, false})
    ->Name("Tiff/libtiffRead/lzw16Rows")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, noneStrips, Layout{COMPRESSION_NONE, 16, false})
    ->Name("Tiff/decode/uncompressed16Rows")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(floorDecode, noneStrips, Layout{COMPRESSION_NONE, 16, false})
    ->Name("Tiff/libtiffRead/uncompressed16Rows")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, deflateTiles, Layout{COMPRESSION_ADOBE_DEFLATE, 0, true})
    ->Name("Tiff/decode/deflateTiles256")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(floorDecode, deflateTiles, Layout{COMPRESSION_ADOBE_DEFLATE, 0, true})
    ->Name("Tiff/libtiffRead/deflateTiles256")
    ->Unit(benchmark::kMillisecond);
// UseManualTime makes the library report the value from SetIterationTime; otherwise the 60 ms
// sleep would be part of the result.
BENCHMARK(cancelled)->Name("Tiff/cancelToEnd")->UseManualTime()->Unit(benchmark::kMillisecond);
