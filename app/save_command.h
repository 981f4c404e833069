#pragma once

#include "gif/gif_result.h"
#include "face/circle_crop.h"

#include <QObject>

class PictureDialogs;
class PictureDocument;
class QWidget;
class UserDialogs;

// The tool's Save: asks for the path, cuts the circle out of the picture and
// writes it as a GIF whose outside is transparent, then tells the user how it
// went. The crop buffer lives as long as the command, from one save to the
// next.
//
// It is the one place that knows a save is running. Window events run
// between the encoder's rows, so the window and the commands ask it before
// they act, and a close of the window waits for the file.
class SaveCommand : public QObject {
    Q_OBJECT
public:
    SaveCommand(PictureDialogs &pictureDialogs, UserDialogs &userDialogs, QObject *parent = nullptr);

    // Writes the document's circle where it lies. Cancel in the save dialog
    // ends it quietly. A call while a save runs does nothing.
    void run(QWidget *owner, const PictureDocument &document);

    // True from started() to finished().
    bool running() const { return m_running; }
    // A close asked for now: true while a save runs, and the close must then
    // wait. The save skips its success notice and, once the file is done,
    // emits closeDue().
    bool deferClose();

signals:
    void started();
    void finished();
    // The close deferred during the save may go ahead.
    void closeDue();

private:
    friend class TestAccess;  // the crop buffer, for the tests

    void saved(QWidget *owner, const QString &path);

    PictureDialogs &m_pictureDialogs;
    UserDialogs &m_userDialogs;
    CircleCrop m_crop;
    bool m_running = false;
    bool m_closeDeferred = false;
};
