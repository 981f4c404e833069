#include "ui/picture_button.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

PictureButton::PictureButton(Artwork::Picture picture, QWidget *parent) : QAbstractButton(parent), m_picture(picture)
{
    setFixedSize(Artwork::size(picture));
    setFocusPolicy(Qt::TabFocus);
}

QSize PictureButton::sizeHint() const { return Artwork::size(m_picture); }

void PictureButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, Artwork::pixmap(m_picture, devicePixelRatioF()));
    if (focusMarkShown())
        FocusMark::paint(painter, rect());
}

// The other buttons' presses stop here: they must not reach the window
// below, where a press starts a move.
void PictureButton::mousePressEvent(QMouseEvent *event)
{
    QAbstractButton::mousePressEvent(event);
    event->accept();
}

void PictureButton::mouseReleaseEvent(QMouseEvent *event)
{
    QAbstractButton::mouseReleaseEvent(event);
    event->accept();
}

// Space is the button's own; Enter clicks too. The arrows go on to the
// window, which has moved the picture with them already, instead of moving
// the focus.
void PictureButton::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!event->isAutoRepeat())
            click();
        event->accept();
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down: event->ignore(); break;
    default: QAbstractButton::keyPressEvent(event); break;
    }
}

void PictureButton::focusInEvent(QFocusEvent *event)
{
    m_focusMark.focusIn(*event);
    QAbstractButton::focusInEvent(event);
}

void PictureButton::focusOutEvent(QFocusEvent *event)
{
    m_focusMark.focusOut(*event);
    QAbstractButton::focusOutEvent(event);
}
