#pragma once

#include <QString>
#include <optional>

class QMimeData;

// What a drop on the window may open: exactly one local file, as a file
// manager drags it. Anything else (text, a web address, a folder, several
// files at once) is refused, and the pointer shows it before the drop.
class DroppedPicture {
public:
    // The file's absolute path, or nothing when the drop is refused.
    static std::optional<QString> path(const QMimeData &data);
};
