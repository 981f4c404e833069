// tessaly-export's placing of the picture at the largest counts a user can
// type: the work must stop growing where the result stops changing.
#include "cli/export_job.h"
#include "place/workspace_model.h"

#include <benchmark/benchmark.h>
#include <limits>

namespace {

void placeAtLimits(benchmark::State &state)
{
    ExportOptions options;
    options.zoomSteps = std::numeric_limits<int>::max();
    options.nudge = QPoint(std::numeric_limits<int>::max(), std::numeric_limits<int>::min());
    for (auto _ : state) {
        WorkspaceModel model;
        ExportJob::place(model, QSize(8000, 6000), options);
        benchmark::DoNotOptimize(model.pictureRect());
    }
}

BENCHMARK(placeAtLimits)->Name("Place/nudgeIntMax")->Unit(benchmark::kMillisecond);

}  // namespace
