/*
 * Checks that ShownName::of leaves ordinary names alone, Chinese ones included, and turns control
 * characters, direction overrides and backslashes into visible escapes.
 */
#include "front/shown_name.h"

#include <gtest/gtest.h>

namespace {

TEST(ShownName, EscapesWhatCouldMoveATerminalOrHideTheOrderOfAName)
{
    // The last row doubles a real backslash; otherwise a name holding backslash and e would look
    // the same as an escaped ESC.
    const struct {
        QString name;
        QString shown;
    } cases[] = {
        {QStringLiteral("/home/猫/照片 1-表盘.gif"), QStringLiteral("/home/猫/照片 1-表盘.gif")},
        {QStringLiteral("e\x1b]0;OWNED\a\x1b[2J.png"), QStringLiteral("e\\e]0;OWNED\\a\\e[2J.png")},
        {QStringLiteral("a\tb\nc\rd\be"), QStringLiteral("a\\tb\\nc\\rd\\be")},
        {QString(QChar(0x01)) + QChar(0x7F) + QChar(0x9B), QStringLiteral("\\x01\\x7f\\x9b")},
        // "gpj.exe" shown reversed would read as a picture.
        {QStringLiteral("photo") + QChar(0x202E) + QStringLiteral("gpj.exe"), QStringLiteral("photo\\u202egpj.exe")},
        {QStringLiteral("a\\e.png"), QStringLiteral("a\\\\e.png")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShownName::of(c.name), c.shown) << qPrintable(c.shown);
}

}  // namespace
