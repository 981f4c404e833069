#include "front/shown_name.h"

namespace {

// The letter escapes a terminal user knows; others as \xNN or \uNNNN.
QString escaped(char16_t c)
{
    switch (c) {
    case 0x07: return QStringLiteral("\\a");
    case 0x08: return QStringLiteral("\\b");
    case 0x09: return QStringLiteral("\\t");
    case 0x0A: return QStringLiteral("\\n");
    case 0x0D: return QStringLiteral("\\r");
    case 0x1B: return QStringLiteral("\\e");
    case u'\\': return QStringLiteral("\\\\");
    default: break;
    }
    return c < 0x100 ? QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'))
                     : QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
}

// C0, DEL and C1 controls; the bidirectional embeddings, overrides and
// isolates; the line and paragraph separators.
bool mustEscape(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
           c == 0x2028 || c == 0x2029 || c == u'\\';
}

}  // namespace

QString ShownName::of(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (mustEscape(c.unicode()))
            shown += escaped(c.unicode());
        else
            shown += c;
    }
    return shown;
}
