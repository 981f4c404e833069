#pragma once

#include <QString>

// A file's name (or any text that holds one) as it may be shown on a terminal
// or in a notice: control characters, which could retitle or clear the
// user's terminal or break a notice's lines, and the invisible marks that
// reverse the order of what follows them are written out as escapes (\e,
// \a, \n, \x01, \u202e ...), and a backslash as two, so that no shown name
// can pass for another. Everything else is shown as it is.
class ShownName {
public:
    static QString of(const QString &text);
};
