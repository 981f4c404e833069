#pragma once

#include "app/user_dialogs.h"

#include <QFileDialog>

// Qt's own file dialog, set up from a FileDialogRequest: the filter ignores
// letter case and it behaves the same on every desktop. It opens wide enough
// that no column of its list is cut, and a save returns the request's final
// name (FileDialogRequest::withSuffix), asking first when that file exists.
class RequestFileDialog : public QFileDialog {
    Q_OBJECT

public:
    RequestFileDialog(QWidget *owner, const FileDialogRequest &request);

    // The confirmed path, once exec() has returned Accepted.
    QString chosen() const;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void widenColumns();
    bool replaceConfirmed(const QString &path);

    FileDialogRequest m_request;
    QString m_chosen;  // set where the suffix made a name of its own
};
