#pragma once

#include "base/failure.h"

#include <QString>

// The window's notices for a picture that could not be opened and a face
// that could not be written: the file on the first line, the reason below.
class FailureNotice {
public:
    // Their titles: what failed.
    static inline const QString OpenFailedTitle = QStringLiteral("打开失败");
    static inline const QString SaveFailedTitle = QStringLiteral("保存失败");

    static QString openFailed(const Failure &failure);
    static QString saveFailed(const Failure &failure);
};
