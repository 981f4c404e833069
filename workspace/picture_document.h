#pragma once

#include "workspace/face_writer.h"
#include "workspace/picture_levels.h"
#include "workspace/workspace_model.h"

#include <QImage>

// The picture the user lines up under the circle: its pixels with the
// halvings the screen draws from, and the model that holds its place and
// zoom. The commands change it, the view paints it and the save writes it.
class PictureDocument {
public:
    // The picture as decoded; null before the first open.
    const QImage &picture() const { return m_levels.picture(); }
    const PictureLevels &levels() const { return m_levels; }
    WorkspaceModel &model() { return m_model; }
    const WorkspaceModel &model() const { return m_model; }

    // Shows a picture just read, as the model places a new one; its levels
    // are not kept yet.
    void open(const QImage &picture);
    // Keeps the levels built for the picture shown; levels of another
    // picture are ignored.
    void keepLevels(const PictureLevels &levels);
    // Lets the levels go and keeps the picture: their memory is freed
    // before another picture is decoded.
    void dropLevels();

    // How the face takes its colours: what the save writes and what the
    // workspace shows inside the circle. Nearest until set.
    FaceWriter::Colours faceColours() const { return m_faceColours; }
    void setFaceColours(FaceWriter::Colours colours) { m_faceColours = colours; }

private:
    PictureLevels m_levels;
    WorkspaceModel m_model;
    FaceWriter::Colours m_faceColours = FaceWriter::Colours::Nearest;
};
