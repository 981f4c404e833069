#pragma once

#include <QImage>
#include <QString>
#include <optional>

class QWidget;

// What a file dialog is asked to show.
struct FileDialogRequest {
    enum class Kind { Open, Save };

    Kind kind = Kind::Open;
    QString title;
    QString nameFilter;  // one entry, as shown to the user
    // Without the dot; empty for none. A chosen name that does not end in
    // it (any letter case) gets it appended, whatever suffix it has: a face
    // typed as face.png is written as face.png.gif, never as GIF bytes
    // under another kind's name.
    QString defaultSuffix;
    QString folder;  // where the dialog starts
    QString name;  // the file name the dialog suggests; empty for none

    // The path a confirmed choice comes back as.
    QString withSuffix(const QString &path) const
    {
        const QString ending = QLatin1Char('.') + defaultSuffix;
        if (defaultSuffix.isEmpty() || path.endsWith(ending, Qt::CaseInsensitive))
            return path;
        return path + ending;
    }
};

// The one seam through which the tool asks the user anything: file dialogs
// and notices. The real one shows Qt's dialogs; tests script the answers.
class UserDialogs {
public:
    // The title of every notice but the completion message and the failures'.
    static inline const QString NoticeTitle = QStringLiteral("提示");

    virtual ~UserDialogs() = default;

    // The chosen file's path, after FileDialogRequest::withSuffix, or
    // nothing when the user cancelled. A save dialog asks before it returns
    // a file that exists, about that final name.
    virtual std::optional<QString> chooseFile(QWidget *owner, const FileDialogRequest &request) = 0;

    // A modal notice: information icon, one OK button.
    virtual void notice(QWidget *owner, const QString &title, const QString &text) = 0;
    // A notice that something failed: the same with the warning icon.
    virtual void failureNotice(QWidget *owner, const QString &title, const QString &text) = 0;
    // The same with a picture in place of the icon.
    virtual void pictureNotice(QWidget *owner, const QString &title, const QString &text, const QImage &picture) = 0;
};
