#pragma once

#include <QImage>
#include <QSize>

// A stand-in for a photograph, for benchmarks and tests: smooth clouds of
// colour at a few scales with a little pixel noise, the same for the same
// seed. RGB32.
QImage photoLikePicture(QSize size, quint32 seed);
