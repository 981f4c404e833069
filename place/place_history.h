#pragma once

#include "place/workspace_model.h"

#include <optional>
#include <vector>

// Where the picture stood before each change of place, zoom or turn, for
// undo, and what undo took back, for redo. A new change ends the redo.
class PlaceHistory {
public:
    struct Entry {
        WorkspaceModel::Place place;
        int turns;  // quarter turns clockwise from the picture as opened, 0 to 3
        bool operator==(const Entry &) const = default;
    };

    // A change was made; before is how it stood.
    void record(const Entry &before);
    // The entry to go back to, now is kept for redo; nothing when there is
    // nothing to undo.
    std::optional<Entry> undo(const Entry &now);
    std::optional<Entry> redo(const Entry &now);
    void clear();

private:
    std::vector<Entry> m_undo;
    std::vector<Entry> m_redo;
};
