#include "workspace/circle_crop.h"

#include "workspace/twips.h"
#include "workspace/workspace_model.h"
#include "workspace/workspace_painter.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The crop buffer's inner side in twips: its 3300-twip box less a 2-pixel
// border each way.
constexpr double ResultInnerSize = 3240;

}  // namespace

QRect CircleCrop::sourceSquare()
{
    // The copy is as large as the buffer's drawing area (216 pixels), not the
    // frame's 220, and starts at the frame's top-left corner, which the window
    // places at half of (outer size - CircleSize); each quotient is rounded
    // only at the end, halves to even (131.5 -> 132). Deriving the numbers
    // here keeps them tied to the layout they come from.
    const int w = static_cast<int>(twips::roundHalfEven(ResultInnerSize / twips::PerPixel));
    const int h = w;
    using M = WorkspaceModel;
    const int sx = static_cast<int>(twips::roundHalfEven((M::RootWidth - M::CircleSize) / (2 * twips::PerPixel)));
    const int sy = static_cast<int>(twips::roundHalfEven((M::RootHeight - M::CircleSize) / (2 * twips::PerPixel)));
    return {sx, sy, w, h};
}

CircleCrop::CircleCrop() : m_result(sourceSquare().size(), QImage::Format_ARGB32) { m_result.fill(Qt::transparent); }

void CircleCrop::crop(const PictureLevels &picture, const QRectF &pictureTwips)
{
    const QRect square = sourceSquare();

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
        WorkspacePainter::paint(painter, picture, pictureTwips);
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
}
