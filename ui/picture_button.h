#pragma once

#include "ui/artwork.h"
#include "ui/click_tracker.h"

#include <QPixmap>
#include <QWidget>

// An image element of a window: one piece of artwork at its 96-dpi size in
// logical pixels, drawn at the screen's device pixel ratio, reporting clicks.
class PictureButton : public QWidget {
    Q_OBJECT

public:
    explicit PictureButton(Artwork::Picture picture, QWidget *parent = nullptr);

signals:
    // A press and release of the left button over this element.
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The artwork at the current device pixel ratio, drawn again when it changes.
    const QPixmap &pixmap();

    Artwork::Picture m_picture;
    QPixmap m_pixmap;
    ClickTracker m_click;
};
