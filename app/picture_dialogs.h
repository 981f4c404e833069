#pragma once

#include "app/user_dialogs.h"

#include <QString>

class QWidget;

// The open and save dialogs of the main window, asked through UserDialogs.
// Each returns true with the chosen path in sFileName, or false (cancelled)
// leaving sFileName as it was. The path is used exactly as chosen: a Linux
// name may itself begin or end with a blank, so nothing is trimmed.
//
// The first dialog starts in DialogFolder::initial(), every later one in the
// folder of the file chosen or opened last (kept in memory only).
class PictureDialogs {
public:
    PictureDialogs(UserDialogs &dialogs, QWidget *owner);

    // The picture to open. Does not mark the workspace as loaded: the open
    // command does that once the picture has actually been read.
    bool openPic(QString &sFileName);
    // The GIF file to write; a name typed without a suffix gets ".gif".
    bool savePic(QString &sFileName);

    // Where the next dialog starts.
    const QString &folder() const { return m_folder; }
    // A picture opened without the dialog (dropped, named at start): the
    // next dialog starts beside it, as if it had been chosen there.
    void useFolderOf(const QString &path);

private:
    bool choose(FileDialogRequest request, QString &sFileName);

    UserDialogs &m_dialogs;
    QWidget *m_owner;
    QString m_folder;
};
