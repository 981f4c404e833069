#include "ui/picture_button.h"

#include <QMouseEvent>
#include <QPainter>

PictureButton::PictureButton(Artwork::Picture picture, QWidget *parent) : QWidget(parent), m_picture(picture)
{
    setFixedSize(Artwork::size(picture));
}

const QPixmap &PictureButton::pixmap()
{
    const qreal dpr = devicePixelRatioF();
    if (m_pixmap.isNull() || m_pixmap.devicePixelRatio() != dpr)
        m_pixmap = Artwork::pixmap(m_picture, dpr);
    return m_pixmap;
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, pixmap());
}

void PictureButton::mousePressEvent(QMouseEvent *event)
{
    m_click.press(*event);
    event->accept();
}

void PictureButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (m_click.release(*event, *this))
        emit clicked();
}
