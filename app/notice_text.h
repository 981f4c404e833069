#pragma once

#include <QString>

class QFontMetrics;

// A notice's text as its box lays it out. The notices name a file at the end
// of a line; a label would break such a path wherever a line may break in
// text, after a hyphen or between two ideographs, and so split a name.
// Marked here, a line from its first "/" on breaks only after a "/" (a
// zero-width space follows each, and one comes before the path), and
// nowhere within a name (a word joiner between each two of its characters,
// a no-break space for any space). The marks are invisible. A name wider
// than a line has room for loses its middle to an ellipsis. The rest of the
// text is left as it is.
class NoticeText {
public:
    static constexpr QChar BreakHere{0x200b};  // zero-width space
    static constexpr QChar NoBreak{0x2060};  // word joiner
    static constexpr QChar NoBreakSpace{0x00a0};

    // width: the room for a line, pixels of metrics' font.
    static QString withPathBreaks(const QString &text, const QFontMetrics &metrics, int width);
};
