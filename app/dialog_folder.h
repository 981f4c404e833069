#pragma once

#include <QString>

// The folder the open and save dialogs first start in. A portable build kept
// in the user's own folder starts in its own folder, beside the pictures put
// there. An installed program's folder (/usr/bin) holds no pictures and takes
// no saves, so there the dialogs start in the user's Pictures folder, or the
// home folder where there is none.
class DialogFolder {
public:
    // For the running program: its executable's folder and whether the user
    // may write there.
    static QString initial();

    // The choice itself, given the program's folder, its writability and the
    // Pictures folder (empty, or not an existing folder, when there is none).
    static QString choose(const QString &programFolder, bool programFolderWritable, const QString &picturesFolder);
};
