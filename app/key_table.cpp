/*
 * Holds the main window's keys in one constant table and derives the rest from it: which row a key
 * press previews, the key named after a tool, and the merged lines for the lists. A row takes
 * effect either as a shortcut or through the preview, and previewed() draws that border for both
 * sides. The rows last as long as the program, so the window's shortcut handlers can hold
 * references to them.
 */
#include "app/key_table.h"

#include "app/tool_index.h"

#include <QKeySequence>
#include <bit>
#include <cstring>

namespace {

using Command = KeyTable::Command;

// Row order matters: withToolKey names a tool by its first row, so zooming in shows Ctrl++ and not
// Ctrl+=, and lines() merges only neighbours with equal words.
const KeyTable::Row Rows[] = {
    {Qt::CTRL | Qt::Key_O, Command::Tool, "打开图片", tool::OpenTool},
    {Qt::CTRL | Qt::Key_S, Command::Tool, "保存表盘", tool::SaveTool},
    {Qt::CTRL | Qt::Key_Plus, Command::Tool, "放大", tool::ZoomInTool},
    // Ctrl with the plus key unshifted: the key map makes Ctrl+Shift+= Ctrl++.
    {Qt::CTRL | Qt::Key_Equal, Command::Tool, "放大", tool::ZoomInTool},
    {Qt::CTRL | Qt::Key_Minus, Command::Tool, "缩小", tool::ZoomOutTool},
    {Qt::CTRL | Qt::Key_D, Command::Tool, "色彩抖动开关", tool::DitherTool},
    {QKeyCombination(Qt::Key_F1), Command::Tool, "帮助", tool::HelpTool},
    {QKeyCombination(Qt::Key_Left), Command::Move, "移动图片", -1, {-1, 0}},
    {QKeyCombination(Qt::Key_Up), Command::Move, "移动图片", -1, {0, -1}},
    {QKeyCombination(Qt::Key_Right), Command::Move, "移动图片", -1, {1, 0}},
    {QKeyCombination(Qt::Key_Down), Command::Move, "移动图片", -1, {0, 1}},
    {Qt::SHIFT | Qt::Key_Left, Command::Move, "移动十步", -1, {-10, 0}},
    {Qt::SHIFT | Qt::Key_Up, Command::Move, "移动十步", -1, {0, -10}},
    {Qt::SHIFT | Qt::Key_Right, Command::Move, "移动十步", -1, {10, 0}},
    {Qt::SHIFT | Qt::Key_Down, Command::Move, "移动十步", -1, {0, 10}},
    {Qt::CTRL | Qt::Key_0, Command::FitInCircle, "整张图片放进圆内"},
    {Qt::CTRL | Qt::Key_1, Command::BackToOpenPlace, "回到打开时的位置"},
    {Qt::CTRL | Qt::Key_R, Command::TurnClockwise, "顺时针转 90°"},
    {Qt::CTRL | Qt::Key_L, Command::TurnAnticlockwise, "逆时针转 90°"},
    {Qt::CTRL | Qt::Key_Z, Command::Undo, "撤销"},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_Z, Command::Redo, "重做"},
    {QKeyCombination(Qt::Key_Escape), Command::CancelOpen, "停止打开图片"},
    {Qt::CTRL | Qt::Key_Q, Command::Quit, "退出"},
};

bool isArrow(Qt::Key key)
{
    return key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
}

// The name of a line's keys: the four arrows with the same modifiers are
// one name, any other keys are named one by one.
QString lineKeys(std::span<const KeyTable::Row> line)
{
    const QKeyCombination first = line.front().keys;
    bool arrows = line.size() == 4;
    for (const KeyTable::Row &row : line)
        arrows = arrows && isArrow(row.keys.key()) && row.keys.keyboardModifiers() == first.keyboardModifiers();
    if (arrows) {
        // For Shift+Left, chopping the length of the name "Left" leaves "Shift+"; a bare arrow
        // leaves an empty prefix.
        QString modifiers = KeyTable::keyName(first);
        modifiers.chop(KeyTable::keyName(QKeyCombination(first.key())).size());
        return modifiers + QStringLiteral("方向键");
    }
    QStringList names;
    for (const KeyTable::Row &row : line)
        names << KeyTable::keyName(row.keys);
    return names.join(QStringLiteral(" / "));
}

}  // namespace

std::span<const KeyTable::Row> KeyTable::rows() { return Rows; }

// The window makes no shortcut for these rows and previewRow considers no others, so one press
// does not run a row twice.
bool KeyTable::previewed(const Row &row) { return row.command == Command::Move || row.command == Command::CancelOpen; }

// Of the rows for this key whose modifiers the press holds, the one that
// holds most of them: Shift+Left over Left, Left for Ctrl+Left.
const KeyTable::Row *KeyTable::previewRow(int key, Qt::KeyboardModifiers modifiers)
{
    const Row *found = nullptr;
    for (const Row &row : Rows) {
        const Qt::KeyboardModifiers held = row.keys.keyboardModifiers();
        if (!previewed(row) || row.keys.key() != key || (held & modifiers) != held)
            continue;
        // Ctrl+Shift+Left fits both Left, with no modifiers, and Shift+Left, with one; the latter
        // wins and moves ten steps. On a tie the earlier row stays.
        if (!found ||
            std::popcount(unsigned(held.toInt())) > std::popcount(unsigned(found->keys.keyboardModifiers().toInt())))
            found = &row;
    }
    return found;
}

QString KeyTable::keyName(QKeyCombination keys) { return QKeySequence(keys).toString(QKeySequence::NativeText); }

QString KeyTable::withToolKey(const QString &name, int tool)
{
    for (const Row &row : Rows)
        if (row.command == Command::Tool && row.tool == tool)
            return name + QStringLiteral(" (") + keyName(row.keys) + QLatin1Char(')');
    return name;
}

QList<std::pair<QString, QString>> KeyTable::lines()
{
    QList<std::pair<QString, QString>> lines;
    const std::span<const Row> rows = Rows;
    for (size_t begin = 0; begin < rows.size();) {
        size_t end = begin + 1;
        // Compares the text, not the pointers: equal literals need not share an address.
        while (end < rows.size() && std::strcmp(rows[end].words, rows[begin].words) == 0)
            ++end;
        // The 23 rows come out as 16 lines: the two zoom-in keys share one, and each set of four
        // arrows takes one.
        lines.emplaceBack(lineKeys(rows.subspan(begin, end - begin)), QString::fromUtf8(rows[begin].words));
        begin = end;
    }
    return lines;
}
