#include "app/qt_user_dialogs.h"

#include "app/request_file_dialog.h"

#include <QEvent>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>

namespace {

// A notice is modal: minimised, it would leave its owner blocked behind
// nothing. Window managers that offer minimise on every dialog, as openbox
// does whatever the dialog's hints say, get the box straight back.
class NoticeBox : public QMessageBox {
public:
    NoticeBox(QWidget *owner, const QString &title, const QString &text)
        : QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, owner)
    {
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QMessageBox::changeEvent(event);
        if (event->type() == QEvent::WindowStateChange && isMinimized())
            QTimer::singleShot(0, this, &QWidget::showNormal);
    }
};

}  // namespace

std::optional<QString> QtUserDialogs::chooseFile(QWidget *owner, const FileDialogRequest &request)
{
    RequestFileDialog dialog(owner, request);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QString chosen = dialog.chosen();
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

void QtUserDialogs::notice(QWidget *owner, const QString &title, const QString &text)
{
    pictureNotice(owner, title, text, {});
}

void QtUserDialogs::pictureNotice(QWidget *owner, const QString &title, const QString &text, const QImage &picture)
{
    NoticeBox box(owner, title, text);
    if (!picture.isNull())
        box.setIconPixmap(QPixmap::fromImage(picture));
    box.exec();
}
