#pragma once

#include <QColor>

// The named colours of the tool's windows.
namespace colours {

// Background of the main window; wherever it shows, the window is see-through.
inline const QColor ColourKey{200, 200, 200};
// Background of the workspace PRoot and of the About box.
inline const QColor WorkspaceColour{220, 237, 246};
// Background of the tool strip PTool.
inline const QColor ToolStripColour{234, 248, 209};
// The circle frame ShapeTop, and the mark of the element with the keyboard
// focus.
inline const QColor FrameBlue{0, 0, 255};

}  // namespace colours
