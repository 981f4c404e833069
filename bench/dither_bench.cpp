// The dither of one face alone: a 216 x 216 photo-like crop onto the cube,
// as each frame of the dithered preview and each dithered save makes it.
#include "face/cube_dither.h"
#include "support/photo_generator.h"

#include <benchmark/benchmark.h>

namespace {

void ditherFace(benchmark::State &state)
{
    const QImage crop = photoLikePicture(QSize(216, 216), 7);
    for (auto _ : state) {
        const QImage face = CubeDither::dither(crop);
        benchmark::DoNotOptimize(face.constBits());
    }
}

BENCHMARK(ditherFace)->Name("Dither/face")->Unit(benchmark::kMillisecond);

}  // namespace
