#pragma once

#include <QFont>
#include <QStringList>

// The windows' Arial text. Arial has no Chinese characters; they fall back to
// WenQuanYi Micro Hei, so no glyph is ever a box.
inline QFont arialFont(double pointSize, bool bold = false)
{
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}
