#include "app/notice_text.h"

#include <QFontMetrics>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace {

// Each character as the eye sees it (a letter with its accents, a pair of
// surrogates) stays whole: the marks go between them. Qt breaks after a
// space of any width whatever follows it, so each shows as a no-break
// space.
QString breakableAtSlashes(const QString &path)
{
    QString marked;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, path);
    qsizetype start = 0;
    for (qsizetype end = characters.toNextBoundary(); end > 0; end = characters.toNextBoundary()) {
        if (start > 0)
            marked += path.at(start - 1) == QLatin1Char('/') ? NoticeText::BreakHere : NoticeText::NoBreak;
        const QStringView character = QStringView(path).sliced(start, end - start);
        if (character.size() == 1 && character.front().category() == QChar::Separator_Space)
            marked += NoticeText::NoBreakSpace;
        else
            marked += character;
        start = end;
    }
    return marked;
}

// A name with its "/" wider than width keeps its ends.
QString fitted(const QString &path, const QFontMetrics &metrics, int width)
{
    QStringList names = path.split(QLatin1Char('/'));
    const int slash = metrics.horizontalAdvance(QLatin1Char('/'));
    for (QString &name : names)
        if (metrics.horizontalAdvance(name) + slash > width)
            name = metrics.elidedText(name, Qt::ElideMiddle, width - slash);
    return names.join(QLatin1Char('/'));
}

}  // namespace

QString NoticeText::withPathBreaks(const QString &text, const QFontMetrics &metrics, int width)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        const qsizetype slash = line.indexOf(QLatin1Char('/'));
        if (slash < 0)
            continue;
        const QString path = breakableAtSlashes(fitted(line.sliced(slash), metrics, width));
        line = slash > 0 ? line.first(slash) + BreakHere + path : path;
    }
    return lines.join(QLatin1Char('\n'));
}
