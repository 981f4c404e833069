#include "face/circle_crop.h"

#include "place/workspace_geometry.h"
#include "render/workspace_painter.h"

#include <QPainter>
#include <QPainterPath>

CircleCrop::CircleCrop() : m_result(WorkspaceGeometry::cropPixels().size(), QImage::Format_ARGB32)
{
    m_result.fill(Qt::transparent);
}

bool CircleCrop::crop(const PictureLevels &picture, const QRectF &pictureTwips)
{
    const QRect square = WorkspaceGeometry::cropPixels();

    // The crop look of the workspace: the picture alone over nothing, no
    // frame, no hatch, no workspace colour. Only the square is rendered; the
    // rest of the drawing area would be thrown away.
    QImage scene(square.size(), QImage::Format_ARGB32_Premultiplied);
    scene.fill(Qt::transparent);
    {
        QPainter painter(&scene);
        painter.translate(-square.topLeft());
        // The clip tells the painter which part of the picture to draw.
        painter.setClipRect(square);
        if (!WorkspacePainter::paint(painter, picture, pictureTwips))
            return false;
    }

    // A plain copy clipped to the inscribed ellipse. The raster engine's
    // clip has a sharp edge (every pixel is copied or left alone) and, unlike
    // an elliptic QRegion, is symmetric about both axes of the square.
    QPainterPath ellipse;
    ellipse.addEllipse(QRectF(m_result.rect()));
    QPainter painter(&m_result);
    painter.setClipPath(ellipse);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, scene);
    return true;
}
