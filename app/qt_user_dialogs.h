#pragma once

#include "app/user_dialogs.h"

// The dialogs the user sees: Qt's own file dialog (RequestFileDialog) and
// Qt's message box, both modal, centred on their owner and wholly on its
// screen; a notice's paths break only after a "/" (NoticeText).
//
// Qt's file dialog keeps its history in QtProject.conf, as a desktop's
// dialog keeps its own; the tool itself stores nothing.
class QtUserDialogs : public UserDialogs {
public:
    std::optional<QString> chooseFile(QWidget *owner, const FileDialogRequest &request) override;
    void notice(QWidget *owner, const QString &title, const QString &text) override;
    void failureNotice(QWidget *owner, const QString &title, const QString &text) override;
    void pictureNotice(QWidget *owner, const QString &title, const QString &text, const QImage &picture) override;
};
