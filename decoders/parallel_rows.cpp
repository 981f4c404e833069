/*
 * Splits the rows into contiguous bands that meet without gap or overlap; work runs on several
 * threads at once.
 */
#include "decoders/parallel_rows.h"

#include <QtGlobal>
#include <algorithm>
#include <thread>
#include <vector>

void parallelRows(int rows, const std::function<void(int first, int end)> &work)
{
    // Bands below this many rows cost more to start than they save.
    constexpr int FewestRows = 64;
    // 200 rows on 8 hardware threads: 200 / 64 gives 3 bands, [0, 66), [66, 133) and [133, 200).
    const int threads = std::clamp(rows / FewestRows, 1, int(std::max(std::thread::hardware_concurrency(), 1u)));
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t)
        workers.emplace_back(work, int(qint64(rows) * t / threads), int(qint64(rows) * (t + 1) / threads));
    work(0, rows / threads);
    for (std::thread &worker : workers)
        worker.join();
}
