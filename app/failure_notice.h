#pragma once

#include "base/failure.h"

#include <QString>

// The window's sentences for a picture that could not be opened and a face
// that could not be written: the file on the first line, the reason below.
class FailureNotice {
public:
    static QString openFailed(const Failure &failure);
    static QString saveFailed(const Failure &failure);
};
