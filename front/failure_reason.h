#pragma once

#include "base/failure.h"

#include <QString>

// The reason of a failure in the user's words, without the file's name and
// without a full stop: the window and tessaly-export each put it into a
// sentence of their own.
class FailureReason {
public:
    static QString text(const Failure &failure);
};
