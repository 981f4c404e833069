#include "app/notice_text.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

// Where a label breaks a line of this text at this width: the offsets at
// which its second and later lines start.
std::vector<qsizetype> breaks(const QString &line, qreal width)
{
    QTextLayout layout(line, QApplication::font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    std::vector<qsizetype> starts;
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLineWidth(width);
        if (row.textStart() > 0)
            starts.push_back(row.textStart());
    }
    layout.endLayout();
    return starts;
}

// Laid out at any width, a notice's path breaks only after a "/" or before
// it begins, never at a hyphen or a space or between two ideographs of a
// name; the sentence before it still breaks where Chinese text does. With
// the marks taken out and plain spaces for the no-break ones, the text is
// the one given.
TEST(NoticeText, PathsBreakOnlyAfterASlash)
{
    const QString paths[] = {
        "/home/用户/照片-2026-夏天 最后一张.jpg",
        "/tmp/a-b-c-d-e-f/very-long-name-with-hyphens-and spaces.gif",
        "/媒体/照片照片照片照片照片/猫猫猫猫猫猫猫猫猫猫.jpg",
        "/媒体/（草稿）　照片，第一张。「猫」.jpg",  // ideographic space and punctuation
        QStringLiteral("/tmp/cafe\u0301/\U0001F431-e\u0301.jpg"),  // accents and a pair of surrogates
    };
    for (const QString &path : paths) {
        for (const QString &text : {"图片已经成功生成。\n" + path, "无法读取图片文件：" + path + "\n磁盘已满。"}) {
            SCOPED_TRACE(text.toStdString());
            const QString marked = NoticeText::withPathBreaks(text, QFontMetrics(QApplication::font()), 1000);
            EXPECT_EQ(QString(marked)
                          .remove(NoticeText::BreakHere)
                          .remove(NoticeText::NoBreak)
                          .replace(NoticeText::NoBreakSpace, ' '),
                      QString(text).replace(u'\u3000', ' '));
            for (const QString &line : marked.split('\n')) {
                const qsizetype pathStart = line.indexOf('/');
                for (int width = 40; width <= 400; width += 8)
                    for (const qsizetype at : breaks(line, width)) {
                        if (pathStart < 0 || at < pathStart)
                            continue;
                        EXPECT_EQ(line.at(at - 1), NoticeText::BreakHere)
                            << "width " << width << ": " << line.first(at).toStdString();
                        EXPECT_TRUE(at == pathStart || line.at(at - 2) == '/') << line.first(at).toStdString();
                    }
            }
        }
    }
    EXPECT_EQ(NoticeText::withPathBreaks("您未载入任何图片，请先加载你要处理的图片。",
                                         QFontMetrics(QApplication::font()), 100),
              "您未载入任何图片，请先加载你要处理的图片。");
}

}  // namespace
