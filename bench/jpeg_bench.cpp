// The JPEG reader on a 24-megapixel photo: the walk over its markers and
// entropy-coded data that counts the scans before decoding, against the
// decode it guards; and a CMYK photo converted through its profile against
// the same file inverted plainly.
#include "decoders/jpeg/jpeg_decoder.h"
#include "decoders/jpeg/jpeg_segments.h"
#include "support/jpeg_files.h"
#include "support/photo_generator.h"

#include <benchmark/benchmark.h>

namespace {

constexpr QSize PhotoSize(6000, 4000);
constexpr qint64 Limit = qint64(1) << 30;

const QByteArray &colourPhoto()
{
    static const QByteArray bytes = jpegFile(photoLikePicture(PhotoSize, 24), {});
    return bytes;
}

// The photo's bytes taken as inverted CMYK.
const QByteArray &cmykPhoto(bool withProfile)
{
    static const QImage inks = photoLikePicture(PhotoSize, 25).convertToFormat(QImage::Format_RGBA8888);
    static const QByteArray files[] = {jpegFile(inks, {}), jpegFile(inks, {}, madeCmykProfile())};
    return files[withProfile];
}

void BM_JpegScanWalk(benchmark::State &state)
{
    const QByteArray &jpeg = colourPhoto();
    for (auto _ : state)
        benchmark::DoNotOptimize(JpegSegments::scanHeaders(jpeg, 101).size());
    state.SetBytesProcessed(state.iterations() * jpeg.size());
}
BENCHMARK(BM_JpegScanWalk)->Unit(benchmark::kMillisecond);

void BM_JpegDecode(benchmark::State &state)
{
    const QByteArray &jpeg = colourPhoto();
    for (auto _ : state)
        benchmark::DoNotOptimize(JpegDecoder().decode(jpeg, {Limit, nullptr}).image.constBits());
}
BENCHMARK(BM_JpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JpegCmykDecode(benchmark::State &state)
{
    const QByteArray &jpeg = cmykPhoto(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(JpegDecoder().decode(jpeg, {Limit, nullptr}).image.constBits());
    state.SetLabel(state.range(0) ? "through its profile" : "inverted");
}
BENCHMARK(BM_JpegCmykDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
