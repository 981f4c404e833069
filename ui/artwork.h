#pragma once

#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QSize>

// The tool's pictures, drawn from the vector sources in resources/ at the
// size each has at 96 dpi, and at the device pixel ratio asked for so they
// stay crisp on fine displays. Sizes are logical pixels; a pixmap holds
// size() x devicePixelRatio device pixels and carries that ratio.
class Artwork {
public:
    enum class Picture {
        TitleIcon,  // 24 x 24, a small picture sheet
        Minimise,  // 20 x 20, opaque button face
        Close,  // 20 x 20, opaque button face
        ToolOpen,  // 24 x 24 each, the tool strip, transparent background
        ToolSave,
        ToolZoomIn,
        ToolZoomOut,
        ToolMove,
        ToolDither,
        ToolHelp,
        Logo,  // 72 x 72, the About box, transparent background
    };

    static QSize size(Picture picture);
    static QPixmap pixmap(Picture picture, qreal devicePixelRatio = 1.0);
    static QIcon windowIcon();  // 16 to 64, drawn for each size

    // Two-coloured pointers (black outline, white fill), 32 x 32 logical
    // pixels, hot spots in logical pixels. Without a ratio they are drawn
    // for the finest screen the application has.
    static QCursor openHandCursor();  // hot spot (8, 9)
    static QCursor grabbingHandCursor();  // hot spot (8, 9)
    static QCursor linkCursor();  // hot spot (6, 0), the raised fingertip
    static QCursor openHandCursor(qreal devicePixelRatio);
    static QCursor grabbingHandCursor(qreal devicePixelRatio);
    static QCursor linkCursor(qreal devicePixelRatio);
};
