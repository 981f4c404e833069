#include "face/circle_crop.h"

#include "place/workspace_geometry.h"
#include "render/workspace_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

// Clips to the ellipse inscribed in the square at the origin. The raster
// engine's clip has a sharp edge (every pixel is painted or left alone) and,
// unlike an elliptic QRegion, is symmetric about both axes of the square.
void clipToCircle(QPainter &painter, QSize square)
{
    QPainterPath ellipse;
    ellipse.addEllipse(QRectF(QPointF(0, 0), QSizeF(square)));
    painter.setClipPath(ellipse);
}

}  // namespace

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

    // A plain copy clipped to the circle.
    QPainter painter(&m_result);
    clipToCircle(painter, m_result.size());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, scene);
    return true;
}

// Filled through the crop's own clip, row by row: the ellipse is convex.
const QRegion &CircleCrop::circle()
{
    static const QRegion region = [] {
        const QSize square = WorkspaceGeometry::cropPixels().size();
        QImage mask(square, QImage::Format_ARGB32);
        mask.fill(Qt::transparent);
        {
            QPainter painter(&mask);
            clipToCircle(painter, square);
            painter.fillRect(mask.rect(), Qt::black);
        }
        QList<QRect> rows;
        for (int y = 0; y < mask.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
            const auto inside = [](QRgb pixel) { return qAlpha(pixel) != 0; };
            const QRgb *first = std::find_if(line, line + mask.width(), inside);
            const QRgb *end = std::find_if_not(first, line + mask.width(), inside);
            if (first != end)
                rows.append(QRect(int(first - line), y, int(end - first), 1));
        }
        QRegion circle;
        circle.setRects(rows.constData(), int(rows.size()));
        return circle;
    }();
    return region;
}
