/*
 * Checks the table of keys from three sides: the README shows the same lines, no key combination
 * has two rows, and a key press finds the row meant for it. readmeKeyTable parses the Markdown
 * into the same pairs of keys and words that KeyTable::lines() gives, so the two lists compare
 * directly. Presses are looked up through previewRow, which takes a key with its modifiers and
 * gives a row or null.
 */
#include "app/key_table.h"
#include "support/files.h"

#include <QSet>
#include <QStringList>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using Command = KeyTable::Command;

// The README's table of keys, (keys, words) of each row below its header.
QList<std::pair<QString, QString>> readmeKeyTable()
{
    const QString readme = QString::fromUtf8(readFile(TESSALY_TEST_DATA "/../../README.md"));
    QList<std::pair<QString, QString>> rows;
    bool inTable = false;
    for (const QString &line : readme.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("| Key | 作用 |"))) {
            inTable = true;
            continue;
        }
        // Skips everything above the header as well as the rule under it, so text before the table
        // adds no rows.
        if (!inTable || line.startsWith(QStringLiteral("|---")))
            continue;
        // The first line without a leading bar ends the table, so later tables in the README are
        // not read.
        if (!line.startsWith(QLatin1Char('|')))
            break;
        const QStringList cells = line.split(QLatin1Char('|'));
        // The outer bars leave an empty cell at each end: "| a | b |" splits into four cells, with
        // the keys at 1 and the words at 2.
        if (cells.size() < 4)
            break;
        rows.emplaceBack(cells[1].trimmed(), cells[2].trimmed());
    }
    return rows;
}

TEST(KeyTable, TheReadmeListsEveryLineOfTheTable)
{
    const auto readme = readmeKeyTable();
    ASSERT_FALSE(readme.isEmpty()) << "no '| Key | 作用 | ...' table in README.md";
    // Compares the order too, so rows moved in one place must move in the other.
    EXPECT_EQ(readme, KeyTable::lines());
}

// Two rows with the same keys would make both shortcuts ambiguous, and
// neither would act.
TEST(KeyTable, EveryKeyIsOneRowAndEveryRowHasWords)
{
    // toCombined() folds key and modifiers into one number, so Left and Shift+Left count as
    // different keys.
    QSet<int> seen;
    for (const KeyTable::Row &row : KeyTable::rows()) {
        EXPECT_FALSE(seen.contains(row.keys.toCombined())) << KeyTable::keyName(row.keys).toStdString();
        seen.insert(row.keys.toCombined());
        EXPECT_GT(std::strlen(row.words), 0u);
    }
}

TEST(KeyTable, LinesJoinNeighboursWithTheSameWords)
{
    const auto lines = KeyTable::lines();
    EXPECT_TRUE(lines.contains({QStringLiteral("Ctrl++ / Ctrl+="), QStringLiteral("放大")}));
    EXPECT_TRUE(lines.contains({QStringLiteral("方向键"), QStringLiteral("移动图片")}));
    EXPECT_TRUE(lines.contains({QStringLiteral("Shift+方向键"), QStringLiteral("移动十步")}));
    EXPECT_TRUE(lines.contains({QStringLiteral("Ctrl+Shift+Z"), QStringLiteral("重做")}));
}

// The previewed keys: Shift picks the long step, other modifiers are not
// looked at; the shortcuts are not previewed.
TEST(KeyTable, APressFindsItsPreviewedRowByKeyAndShift)
{
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        Command command;
        QPoint steps;
    } found[] = {
        {Qt::Key_Left, {}, Command::Move, {-1, 0}},
        {Qt::Key_Up, {}, Command::Move, {0, -1}},
        {Qt::Key_Right, {}, Command::Move, {1, 0}},
        {Qt::Key_Down, {}, Command::Move, {0, 1}},
        {Qt::Key_Left, Qt::ShiftModifier, Command::Move, {-10, 0}},
        {Qt::Key_Down, Qt::ShiftModifier, Command::Move, {0, 10}},
        {Qt::Key_Right, Qt::ShiftModifier | Qt::KeypadModifier, Command::Move, {10, 0}},
        {Qt::Key_Up, Qt::ControlModifier, Command::Move, {0, -1}},
        {Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier, Command::Move, {0, -10}},
        {Qt::Key_Escape, {}, Command::CancelOpen, {}},
        {Qt::Key_Escape, Qt::ShiftModifier, Command::CancelOpen, {}},
    };
    for (const auto &c : found) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " modifiers " << c.modifiers.toInt());
        const KeyTable::Row *row = KeyTable::previewRow(c.key, c.modifiers);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->command, c.command);
        EXPECT_EQ(row->steps, c.steps);
    }
    // Ctrl+O finds no row although Ctrl+Up finds one above: Ctrl is ignored for a previewed key,
    // but does not make a shortcut previewed.
    EXPECT_EQ(KeyTable::previewRow(Qt::Key_A, {}), nullptr);
    EXPECT_EQ(KeyTable::previewRow(Qt::Key_O, Qt::ControlModifier), nullptr);
}

}  // namespace
