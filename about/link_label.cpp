#include "about/link_label.h"

#include <QMouseEvent>

LinkLabel::LinkLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {}

void LinkLabel::mousePressEvent(QMouseEvent *event)
{
    m_click.press(*event);
    event->accept();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (m_click.release(*event, *this))
        emit clicked();
}
