#include "app/qt_user_dialogs.h"

#include "app/notice_text.h"
#include "app/request_file_dialog.h"
#include "ui/window_placement.h"

#include <QEvent>
#include <QLayout>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace {

// A notice is modal: minimised, it would leave its owner blocked behind
// nothing. Window managers that offer minimise on every dialog, as openbox
// does whatever the dialog's hints say, get the box straight back. It lies
// wholly on its owner's screen, centred on the owner where there is room.
class NoticeBox : public QMessageBox {
public:
    NoticeBox(QWidget *owner, QMessageBox::Icon icon, const QString &title, const QString &text, const QImage &picture)
        : QMessageBox(icon, title, QString(), QMessageBox::Ok, owner)
    {
        if (owner)
            setScreen(owner->screen());
        if (!picture.isNull())
            setIconPixmap(QPixmap::fromImage(picture));
        // The text has the room the screen leaves beside the icon and the
        // margins, the box laid out without it.
        const int room = WindowPlacement::room(screen()).width() - layout()->totalMinimumSize().width();
        setText(NoticeText::withPathBreaks(text, fontMetrics(), room));
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QMessageBox::changeEvent(event);
        if (event->type() == QEvent::WindowStateChange && isMinimized())
            QTimer::singleShot(0, this, &QWidget::showNormal);
    }

    // The box takes its size as it shows, from the screen where it lies:
    // it is put over its owner first.
    void showEvent(QShowEvent *event) override
    {
        WindowPlacement::fitDialog(this, parentWidget());
        QMessageBox::showEvent(event);
        WindowPlacement::fitDialog(this, parentWidget());
    }
};

void show(QWidget *owner, QMessageBox::Icon icon, const QString &title, const QString &text, const QImage &picture = {})
{
    NoticeBox box(owner, icon, title, text, picture);
    box.exec();
}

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
    show(owner, QMessageBox::Information, title, text);
}

void QtUserDialogs::failureNotice(QWidget *owner, const QString &title, const QString &text)
{
    show(owner, QMessageBox::Warning, title, text);
}

void QtUserDialogs::pictureNotice(QWidget *owner, const QString &title, const QString &text, const QImage &picture)
{
    show(owner, QMessageBox::Information, title, text, picture);
}
