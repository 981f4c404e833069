#pragma once

#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QSize>

// The tool's pictures, drawn from the vector sources in resources/ at the
// size each has at 96 dpi, and at the device pixel ratio asked for so they
// stay crisp on fine displays.
class Artwork {
public:
    enum class Picture {
        TitleIcon,   // 24 x 24, a small picture sheet
        Minimise,    // 20 x 20
        Close,       // 20 x 20
        ToolOpen,    // 24 x 24 each, the tool strip
        ToolSave,
        ToolZoomIn,
        ToolZoomOut,
        ToolMove,
        ToolHelp,
        Logo,        // 72 x 72, the About box
    };

    static QSize size(Picture picture);
    static QPixmap pixmap(Picture picture, qreal devicePixelRatio = 1.0);
    static QIcon windowIcon();           // 48 x 48 and larger
    static QCursor openHandCursor();     // 32 x 32, hot spot (8, 9)
    static QCursor grabbingHandCursor(); // 32 x 32, hot spot (8, 9)
    static QCursor linkCursor();         // 32 x 32, hot spot (6, 0)
};
