#pragma once

#include "place/face_colours.h"
#include "place/place_history.h"
#include "place/workspace_model.h"
#include "render/picture_levels.h"

#include <QImage>
#include <optional>

// The picture the user lines up under the circle: its pixels with the
// halvings the screen draws from, the model that holds its place and zoom,
// how many quarter turns it has been given, and the history of those for
// undo. The commands change it, the view paints it and the save writes it.
class PictureDocument {
public:
    using Standing = PlaceHistory::Entry;

    // The picture as decoded and turned; null before the first open.
    const QImage &picture() const { return m_levels.picture(); }
    const PictureLevels &levels() const { return m_levels; }
    WorkspaceModel &model() { return m_model; }
    const WorkspaceModel &model() const { return m_model; }

    // Shows a picture just read, with the sources of its levels (the
    // picture alone, or with its decoder's reduced levels), as the model
    // places a new one; its deeper levels are not kept yet. The history
    // starts afresh.
    void open(const PictureLevels &sources);
    // Keeps the levels built for the picture shown; levels of another
    // picture are ignored.
    void keepLevels(const PictureLevels &levels);
    // Lets the levels and the reduced sources go and keeps the picture:
    // their memory is freed before another picture is decoded.
    void dropLevels();

    // How the face takes its colours: what the save writes and what the
    // workspace shows inside the circle. Nearest until set.
    FaceColours faceColours() const { return m_faceColours; }
    void setFaceColours(FaceColours colours) { m_faceColours = colours; }

    // How the picture stands now; after a quarter turn; as the open put it.
    Standing standing() const { return {m_model.place(), m_turns}; }
    Standing turnedStanding(bool clockwise) const;
    Standing openStanding() const;
    // Puts the picture as it stood. turned: the sources given
    // standing.turns (PictureLevels::turned), null where they are the turns
    // shown now.
    void standAs(const Standing &standing, const PictureLevels &turned);
    PlaceHistory &history() { return m_history; }

    // Runs change(model), a change of place or zoom, as one step of the
    // history; during a drag it is part of the drag. Returns its result.
    template <class Change>
    bool change(Change &&change)
    {
        const Standing before = standing();
        const bool result = change(m_model);
        if (!m_dragStart && standing() != before)
            m_history.record(before);
        return result;
    }

    // The workspace's pointer events, as the model takes them: a drag from
    // press to release is one step of the history.
    void workspacePress(Qt::MouseButton button, QPointF workspacePixel);
    void workspaceRelease(Qt::MouseButton button, Qt::MouseButtons stillHeld);

private:
    PictureLevels m_levels;
    WorkspaceModel m_model;
    FaceColours m_faceColours = FaceColours::Nearest;
    int m_turns = 0;
    PlaceHistory m_history;
    std::optional<Standing> m_dragStart;  // while a drag is under way
};
