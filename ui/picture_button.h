#pragma once

#include "ui/artwork.h"
#include "ui/focus_mark.h"

#include <QAbstractButton>

// An image element that is a button: one piece of artwork at its 96-dpi
// size in logical pixels, drawn at the screen's device pixel ratio. A press
// and release of the left button over it clicks it; any other button's
// press is taken and does nothing. To the keyboard and screen readers it is
// a push button: Tab reaches it, Space or Enter presses it, and it shows
// the focus mark. A mouse click leaves the focus where it was.
class PictureButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit PictureButton(Artwork::Picture picture, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    // The focus mark is drawn now.
    bool focusMarkShown() const { return m_focusMark.shownOn(*this); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    Artwork::Picture m_picture;
    FocusMark m_focusMark;
};
