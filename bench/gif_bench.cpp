// The GIF coder against giflib's on the same indices, and the cube mapping.
#include "gif/byte_sink.h"
#include "gif/code_packer.h"
#include "gif/colour_cube.h"
#include "gif/lzw_coder.h"
#include "gif/sub_block_writer.h"
#include "support/photo_generator.h"

#include <QBuffer>
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <random>
#include <vector>

namespace {

constexpr int Side = 4096;  // pixels
// 4096 x 4096 = 16,777,216, worked out in 64 bits.
constexpr qint64 Pixels = qint64{Side} * Side;

using Indices = std::vector<quint8>;  // Side x Side, row after row

// Made once and shared by photoIndices and cubeMap, so both work on the same pixels.
const QImage &photo()
{
    static const QImage picture = photoLikePicture(QSize(Side, Side), 20240611);
    return picture;
}

Indices photoIndices()
{
    Indices indices(Pixels);
    for (int y = 0; y < Side; ++y)
        ColourCube::mapRow(reinterpret_cast<const QRgb *>(photo().constScanLine(y)), &indices[y * Side], Side);
    return indices;
}

Indices randomIndices()
{
    // A fixed seed, so each run of the same build codes the same indices. Evenly spread entries
    // leave little repetition for LZW to use.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> entry(0, ColourCube::Colours - 1);
    Indices indices(Pixels);
    for (quint8 &index : indices)
        index = static_cast<quint8>(entry(random));
    return indices;
}

// The other extreme, one index throughout, which gives LZW its longest repeats. 62 lies within the
// cube's 0 to 124.
Indices flatIndices() { return Indices(Pixels, 62); }

void ourLzw(benchmark::State &state, Indices (*make)())
{
    // The indices are made before the loop, so the time is the coder's alone.
    const Indices indices = make();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    for (auto _ : state) {
        // Later passes write over the bytes of the first, so the array has already grown to its
        // size.
        buffer.seek(0);
        // Codes pass from the coder through the packer and the blocks to the sink. All four are
        // made anew, so no pass starts with the state of the last.
        ByteSink sink(buffer);
        SubBlockWriter blocks(sink);
        CodePacker packer(blocks);
        LzwCoder coder(packer);
        for (int y = 0; y < Side; ++y)
            coder.encodeRow(&indices[y * Side], Side);
        // The coder finishes before the sink, as its last codes still have to pass through it.
        coder.finish();
        sink.finish();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * Pixels);
    // The position after the last pass, which is the size of one coding since each pass starts at
    // 0.
    state.counters["bytes"] = static_cast<double>(buffer.pos());
}

int appendBytes(GifFileType *gif, const GifByteType *data, int size)
{
    // giflib's write callback: UserData is the first argument of EGifOpen, and a return other than
    // size would count as a failed write.
    auto *out = static_cast<std::vector<GifByteType> *>(gif->UserData);
    out->insert(out->end(), data, data + size);
    return size;
}

void giflibLzw(benchmark::State &state, Indices (*make)())
{
    Indices indices = make();
    // The full 256 entries, so that giflib codes 8-bit indices.
    std::vector<GifColorType> colours(256);
    for (int i = 0; i < 256; ++i) {
        const QRgb entry = ColourCube::palette()[i];
        colours[i] = {static_cast<GifByteType>(qRed(entry)), static_cast<GifByteType>(qGreen(entry)),
                      static_cast<GifByteType>(qBlue(entry))};
    }
    std::vector<GifByteType> out;
    // Two bytes a pixel, set aside before the loop; clear() keeps the room, so growing the vector
    // stays out of the time.
    out.reserve(Pixels * 2);
    for (auto _ : state) {
        out.clear();
        int error = 0;
        GifFileType *gif = EGifOpen(&out, appendBytes, &error);
        ColorMapObject *map = GifMakeMapObject(256, colours.data());
        if (!gif || !map || EGifPutScreenDesc(gif, Side, Side, 8, 0, map) == GIF_ERROR ||
            EGifPutImageDesc(gif, 0, 0, Side, Side, false, nullptr) == GIF_ERROR) {
            state.SkipWithError("giflib could not start the image");
            break;
        }
        for (int y = 0; y < Side; ++y)
            EGifPutLine(gif, &indices[y * Side], Side);
        EGifCloseFile(gif, &error);
        // giflib made its own copy of the map for the file, which EGifCloseFile frees. This one is
        // still ours to free.
        GifFreeMapObject(map);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * Pixels);
    // Includes the GIF's header, colour table and trailer, which ourLzw does not write.
    state.counters["bytes"] = static_cast<double>(out.size());
}

void cubeMap(benchmark::State &state)
{
    const QImage &picture = photo();
    // Allocated once and written over in each pass, so the mapping alone is timed.
    Indices indices(Pixels);
    for (auto _ : state) {
        for (int y = 0; y < Side; ++y)
            ColourCube::mapRow(reinterpret_cast<const QRgb *>(picture.constScanLine(y)), &indices[y * Side], Side);
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetItemsProcessed(state.iterations() * Pixels);
}

// Registered by hand: the names must come out exactly as given, with no
// argument suffixes.
const bool Registered = [] {
    // Both coders get the same three inputs under matching names, so that their results can be set
    // side by side.
    const std::pair<const char *, Indices (*)()> inputs[] = {
        {"photo", photoIndices}, {"random", randomIndices}, {"flat", flatIndices}};
    for (const auto &[name, make] : inputs)
        benchmark::RegisterBenchmark((std::string("Lzw/") + name).c_str(), ourLzw, make)->Unit(benchmark::kMillisecond);
    for (const auto &[name, make] : inputs)
        benchmark::RegisterBenchmark((std::string("GiflibLzw/") + name).c_str(), giflibLzw, make)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CubeMap/photo", cubeMap)->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
