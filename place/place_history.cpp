/*
 * Undo and redo are one move between two stacks: the newest entry of one is handed back while the
 * caller's present standing goes onto the other, so each call can reverse the other.
 */
#include "place/place_history.h"

namespace {

std::optional<PlaceHistory::Entry> step(std::vector<PlaceHistory::Entry> &from, std::vector<PlaceHistory::Entry> &to,
                                        const PlaceHistory::Entry &now)
{
    // Leaves both stacks untouched, so a refused undo adds no false redo entry.
    if (from.empty())
        return std::nullopt;
    const PlaceHistory::Entry back = from.back();
    from.pop_back();
    to.push_back(now);
    return back;
}

}  // namespace

void PlaceHistory::record(const Entry &before)
{
    m_undo.push_back(before);
    m_redo.clear();
}

std::optional<PlaceHistory::Entry> PlaceHistory::undo(const Entry &now) { return step(m_undo, m_redo, now); }

std::optional<PlaceHistory::Entry> PlaceHistory::redo(const Entry &now) { return step(m_redo, m_undo, now); }

void PlaceHistory::clear()
{
    m_undo.clear();
    m_redo.clear();
}
