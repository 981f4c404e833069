#pragma once

#include "gif/gif_result.h"
#include "workspace/circle_crop.h"

#include <QObject>
#include <functional>

class PictureDialogs;
class QWidget;
class UserDialogs;

// The tool's Save: asks for the path, cuts the circle out of the picture and
// writes it as a GIF whose outside is transparent, then tells the user how it
// went. The crop buffer lives as long as the command, from one save to the
// next.
class SaveCommand : public QObject {
    Q_OBJECT
public:
    SaveCommand(PictureDialogs &pictureDialogs, UserDialogs &userDialogs, QObject *parent = nullptr);

    // pictureTwips: the picture's place and size in twips, relative to the
    // workspace's inner top-left. Cancel in the save dialog ends it quietly.
    // A call while a save runs does nothing.
    void run(QWidget *owner, const QImage &picture, const QRectF &pictureTwips);

    // True from started() to finished(): the encoder lets window events run
    // meanwhile, so the window ignores tools and defers a close.
    bool running() const { return m_running; }
    // Asked once the file is written: while it answers true (the window was
    // asked to close during the save) the success notice is not shown.
    void setClosingQuery(std::function<bool()> closing) { m_closing = std::move(closing); }

    const CircleCrop &crop() const { return m_crop; }

signals:
    void started();
    void finished();

private:
    PictureDialogs &m_pictureDialogs;
    UserDialogs &m_userDialogs;
    CircleCrop m_crop;
    std::function<bool()> m_closing;
    bool m_running = false;
};
