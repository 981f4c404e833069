#pragma once

#include <QString>

// The folder the open and save dialogs first start in: the user's Pictures
// folder, or the home folder where there is none. A program's own folder
// (/usr/bin, a build folder) is never where a person keeps pictures.
class DialogFolder {
public:
    static QString initial();

    // The choice itself, given the Pictures folder (empty, or not an
    // existing folder, when there is none).
    static QString choose(const QString &picturesFolder);
};
