#pragma once

#include "ui/picture_button.h"

#include <QString>

// A button of the tool strip. With the press look it shows a single-line
// border while any pointer button is down on it; the border can also be
// set from outside to show a mode.
class ToolButton : public PictureButton {
    Q_OBJECT

public:
    ToolButton(int index, Artwork::Picture picture, const QString &toolTip, bool pressLook, QWidget *parent = nullptr);

    // The border shown for a mode, independent of the press look.
    void setBorderShown(bool shown);
    // Whether the border is drawn now, for either reason.
    bool borderShown() const { return m_borderShown || m_pressed; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressLook;
    bool m_pressed = false;
    bool m_borderShown = false;
};
