#include "app/tool_button.h"

#include <QMouseEvent>
#include <QPainter>

ToolButton::ToolButton(int index, Artwork::Picture picture, const QString &toolTip, bool pressLook, QWidget *parent)
    : PictureButton(picture, parent), m_pressLook(pressLook)
{
    setObjectName(QStringLiteral("Tool%1").arg(index));
    setProperty("index", index);
    setToolTip(toolTip);
    setAccessibleName(toolTip);
}

void ToolButton::setBorderShown(bool shown)
{
    m_borderShown = shown;
    update();
}

// The border on the button's edge; the focus mark lies inside it.
void ToolButton::paintEvent(QPaintEvent *event)
{
    PictureButton::paintEvent(event);
    if (!borderShown())
        return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ToolButton::mousePressEvent(QMouseEvent *event)
{
    if (m_pressLook) {
        m_pressed = true;
        update();
    }
    PictureButton::mousePressEvent(event);
}

void ToolButton::mouseReleaseEvent(QMouseEvent *event)
{
    // The look goes when the press ends, wherever the pointer is; it goes
    // before the click runs its command, which may open a modal dialog.
    if (m_pressed && event->buttons() == Qt::NoButton) {
        m_pressed = false;
        update();
    }
    PictureButton::mouseReleaseEvent(event);
}
