#pragma once

#include <QString>
#include <optional>

class QWidget;

// What a file dialog is asked to show.
struct FileDialogRequest {
    enum class Kind { Open, Save };

    Kind kind = Kind::Open;
    QString title;
    QString nameFilter;  // one entry, as shown to the user
    QString defaultSuffix;  // without the dot; empty for none
    QString folder;  // where the dialog starts
};

// The one seam through which the tool asks the user anything: file dialogs
// and notices. The real one shows Qt's dialogs; tests script the answers.
class UserDialogs {
public:
    // The title of every notice but the completion message.
    static inline const QString NoticeTitle = QStringLiteral("提示");

    virtual ~UserDialogs() = default;

    // The chosen file's path, or nothing when the user cancelled.
    virtual std::optional<QString> chooseFile(QWidget *owner, const FileDialogRequest &request) = 0;

    // A modal notice: information icon, one OK button.
    virtual void notice(QWidget *owner, const QString &title, const QString &text) = 0;
};
