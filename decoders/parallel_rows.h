#pragma once

#include <functional>

// Runs work(first, end) over the rows [0, rows) split into one band a
// hardware thread, the first band on the calling thread, and returns once
// every band is done.
void parallelRows(int rows, const std::function<void(int first, int end)> &work);
