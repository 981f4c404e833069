/*
 * Turns mouse, keyboard and screen reader presses on a label into one call, open(), which hands
 * the stored address to QDesktopServices and drops its result. Mouse events feed m_click, whose
 * release decides whether a click took place; focus events feed m_focusMark, which paintEvent asks
 * whether to draw the mark. The accessible class reaches the same open() through a factory that
 * the first label made installs.
 */
#include "about/link_label.h"

#include <QAccessibleWidget>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// A label is static text to screen readers; this one is a link they can
// press.
class LinkAccessible : public QAccessibleWidget {
public:
    explicit LinkAccessible(LinkLabel *link) : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override
    {
        // A name set on the widget wins; without one the visible text serves as the name.
        if (t == QAccessible::Name && link()->accessibleName().isEmpty())
            return link()->text();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override { return QStringList(pressAction()) + QAccessibleWidget::actionNames(); }

    void doAction(const QString &action) override
    {
        if (action == pressAction())
            link()->open();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    LinkLabel *link() const { return static_cast<LinkLabel *>(widget()); }
};

QAccessibleInterface *linkAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("LinkLabel") && object && object->isWidgetType())
        return new LinkAccessible(static_cast<LinkLabel *>(object));
    // Null tells Qt to look elsewhere for this object's interface.
    return nullptr;
}

}  // namespace

LinkLabel::LinkLabel(const QString &text, const QUrl &address, QWidget *parent)
    : QLabel(text, parent), m_address(address)
{
    // The static initialiser runs once, at the first label, so further labels do not install the
    // factory again.
    static const bool accessible = (QAccessible::installFactory(linkAccessible), true);
    Q_UNUSED(accessible);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(address.toString());
    setAccessibleDescription(address.toString());
}

void LinkLabel::open() const { QDesktopServices::openUrl(m_address); }

void LinkLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (m_focusMark.shownOn(*this)) {
        QPainter painter(this);
        FocusMark::paint(painter, rect().adjusted(-1, -1, 1, 1));  // on the very edge: the text fills the label
    }
}

void LinkLabel::mousePressEvent(QMouseEvent *event)
{
    m_click.press(*event);
    event->accept();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (m_click.release(*event, *this))
        open();
}

void LinkLabel::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter) {
        QLabel::keyPressEvent(event);
        return;
    }
    // Holding the key down opens the address once; the repeats are still accepted below, so they
    // do not go on to the parent.
    if (!event->isAutoRepeat())
        open();
    event->accept();
}

void LinkLabel::focusInEvent(QFocusEvent *event)
{
    m_focusMark.focusIn(*event);
    QLabel::focusInEvent(event);
    update();
}

void LinkLabel::focusOutEvent(QFocusEvent *event)
{
    m_focusMark.focusOut(*event);
    QLabel::focusOutEvent(event);
    update();
}
