#pragma once

#include <QKeyCombination>
#include <QList>
#include <QPoint>
#include <QString>
#include <span>
#include <utility>

// Every key of the main window, one row each: the window makes its
// shortcuts and its key preview from the rows, the tool tips name their
// tool's first key from them, and the About box and the README list them.
class KeyTable {
public:
    enum class Command {
        Tool,  // clicks the row's tool, guard included
        Move,  // moves the picture by the row's steps
        FitInCircle,
        BackToOpenPlace,
        Undo,
        Redo,
        TurnClockwise,
        TurnAnticlockwise,
        CancelOpen,
        Quit,
    };

    struct Row {
        QKeyCombination keys;
        Command command;
        const char *words;  // what the key does, UTF-8, as the lists show it
        int tool = -1;  // Command::Tool: the tool's index
        QPoint steps{};  // Command::Move: WorkspaceModel move steps, right and down
    };

    static std::span<const Row> rows();

    // How a row's key reaches the window. A shortcut is the window's own; a
    // previewed key is seen by the window before the focused element, goes
    // on to that element, and acts also while an open runs (Esc cancels it).
    static bool previewed(const Row &row);
    // The previewed row a key press matches, or null. Of the modifiers only
    // Shift counts: Ctrl+Left moves as Left does.
    static const Row *previewRow(int key, Qt::KeyboardModifiers modifiers);

    // "Ctrl+O", as the tool tips and the lists write a key.
    static QString keyName(QKeyCombination keys);
    // A tool's name with its first key, "打开 (Ctrl+O)"; the name alone
    // for a tool without a key.
    static QString withToolKey(const QString &name, int tool);

    // The rows as the About box and the README list them, in the table's
    // order: (keys, words). Neighbouring rows with the same words share a
    // line, "Ctrl++ / Ctrl+=", and the four arrows one as "方向键".
    static QList<std::pair<QString, QString>> lines();
};
