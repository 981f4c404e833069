#pragma once

#include "app/user_dialogs.h"

// The dialogs the user sees: Qt's own file dialog (RequestFileDialog) and
// Qt's message box, both modal and centred on their owner.
//
// Qt's file dialog keeps its history in QtProject.conf, as a desktop's
// dialog keeps its own; the tool itself stores nothing.
class QtUserDialogs : public UserDialogs {
public:
    std::optional<QString> chooseFile(QWidget *owner, const FileDialogRequest &request) override;
    void notice(QWidget *owner, const QString &title, const QString &text) override;
    void pictureNotice(QWidget *owner, const QString &title, const QString &text, const QImage &picture) override;
};
