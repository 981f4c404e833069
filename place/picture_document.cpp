/*
 * Keeps the picture's levels, its place in the workspace model and a count of quarter turns in
 * step, and records one history entry for a drag that changed something. turnedStanding() and
 * openStanding() only compute a standing; standAs() is what applies one.
 */
#include "place/picture_document.h"

void PictureDocument::open(const PictureLevels &sources)
{
    m_levels = sources;
    m_model.open(sources.size());
    m_turns = 0;
    m_history.clear();
    m_dragStart.reset();
}

void PictureDocument::keepLevels(const PictureLevels &levels)
{
    // Levels made from another picture, such as one open earlier, are ignored.
    if (levels.picture().cacheKey() == picture().cacheKey())
        m_levels = levels;
}

void PictureDocument::dropLevels() { m_levels = PictureLevels(picture()); }

PictureDocument::Standing PictureDocument::turnedStanding(bool clockwise) const
{
    WorkspaceModel turned = m_model;
    turned.turn(clockwise);
    // Adding 3 is one turn back modulo 4 without going negative: 0 becomes 3.
    return {turned.place(), (m_turns + (clockwise ? 1 : 3)) % 4};
}

// An odd number of turns has swapped the natural size.
PictureDocument::Standing PictureDocument::openStanding() const
{
    const WorkspaceModel::Place place = m_model.place();
    return m_turns % 2 ? Standing{WorkspaceModel::openPlace(place.picHeight, place.picWidth), 0}
                       : Standing{WorkspaceModel::openPlace(place.picWidth, place.picHeight), 0};
}

void PictureDocument::standAs(const Standing &standing, const PictureLevels &turned)
{
    if (!turned.isNull())
        m_levels = turned;
    m_model.setPlace(standing.place);
    m_turns = standing.turns;
}

void PictureDocument::workspacePress(Qt::MouseButton button, QPointF workspacePixel)
{
    // Taken before the press, which may itself move the picture; a second button pressed during a
    // drag does not replace it.
    const Standing before = standing();
    m_model.workspacePress(button, workspacePixel);
    if (!m_dragStart && m_model.dragging())
        m_dragStart = before;
}

void PictureDocument::workspaceRelease(Qt::MouseButton button, Qt::MouseButtons stillHeld)
{
    m_model.workspaceRelease(button, stillHeld);
    if (!m_dragStart || m_model.dragging())
        return;
    if (standing() != *m_dragStart)
        m_history.record(*m_dragStart);
    m_dragStart.reset();
}
