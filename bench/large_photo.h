#pragma once

#include <QString>

// The path of a seeded 8000 x 6000 photo-like JPEG at quality 90, written to
// the temporary folder the first time it is asked for.
QString largePhotoJpeg();
