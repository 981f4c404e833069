#pragma once

#include "app/user_dialogs.h"

#include <QString>

class QWidget;

// The open and save dialogs of the main window, asked through UserDialogs.
// Each returns true with the chosen path in sFileName, or false (cancelled)
// leaving sFileName as it was. The path is used exactly as chosen: a Linux
// name may itself begin or end with a blank, so nothing is trimmed.
//
// The first dialog starts in DialogFolder::initial(). A folder is taken
// over only once a file in it has been opened or saved: a choice that then
// fails (an unreadable picture, a folder that takes no file) leaves the next
// dialog where it was. Kept in memory only.
class PictureDialogs {
public:
    // What the save dialog suggests after a picture: its base name and this.
    static inline const QString FaceNameEnding = QStringLiteral("-表盘.gif");

    PictureDialogs(UserDialogs &dialogs, QWidget *owner);

    // The picture to open. Does not mark the workspace as loaded: the open
    // command does that once the picture has actually been read.
    bool openPic(QString &sFileName);
    // The GIF file to write; a name that does not end in ".gif" gets it.
    bool savePic(QString &sFileName);

    // Where the next dialog starts.
    const QString &folder() const { return m_folder; }
    // A picture was opened, from a dialog, a drop or the command line: the
    // next dialog starts beside it, and the save dialog suggests a name
    // after it.
    void pictureOpened(const QString &path);
    // A face was written there.
    void faceSaved(const QString &path);

private:
    bool choose(FileDialogRequest request, QString &sFileName);

    UserDialogs &m_dialogs;
    QWidget *m_owner;
    QString m_folder;
    QString m_pictureBaseName;
};
