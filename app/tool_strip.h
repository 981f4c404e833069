#pragma once

#include "app/tool_index.h"

#include <QWidget>

class ToolButton;

// The tool strip PTool: the tool buttons 0 to 6 on the strip colour.
// Presses on the strip itself do nothing (they do not move the window).
class ToolStrip : public QWidget {
    Q_OBJECT

public:
    using enum tool::Index;

    explicit ToolStrip(QWidget *parent = nullptr);

    // The button with the given index, or nullptr.
    ToolButton *button(int index) const;

    // Move mode is shown as the move tool's border, dithering as the
    // dithering tool's (besides its press look).
    void setMoveMode(bool on);
    void setDithering(bool on);

signals:
    // A left click on the button with this index.
    void toolClicked(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
