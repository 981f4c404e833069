#pragma once

#include "ui/click_tracker.h"
#include "ui/focus_mark.h"

#include <QLabel>
#include <QUrl>

// A link drawn as text. A left click on it, or Space or Enter while it has
// the focus, opens its address with the desktop's handler; whether a browser
// opened is not looked at. Tab reaches it and it shows the focus mark; its
// tool tip names the address, and screen readers see a link with a press
// action whose description is the address.
class LinkLabel : public QLabel {
    Q_OBJECT

public:
    LinkLabel(const QString &text, const QUrl &address, QWidget *parent = nullptr);

    const QUrl &address() const { return m_address; }
    void open() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QUrl m_address;
    ClickTracker m_click;
    FocusMark m_focusMark;
};
