#include "app/workspace_view.h"

#include "ui/colours.h"
#include "face/face_writer.h"
#include "place/picture_document.h"
#include "place/workspace_geometry.h"
#include "render/workspace_painter.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

const QColor FrameColour{0, 0, 255};
constexpr int FrameWidth = 2;

}  // namespace

WorkspaceView::WorkspaceView(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("PRoot"));
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setFixedSize(WorkspaceGeometry::rootPixels());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colours::WorkspaceColour);
    setPalette(pal);
    setAutoFillBackground(true);
    // Tracking lets the picture's pointer follow moves with no button held.
    setMouseTracking(true);
}

void WorkspaceView::setDocument(const PictureDocument *document)
{
    m_document = document;
    update();
}

// The standard cross hatch, white lines one pixel wide every 8 pixels. Its
// black fill combined with the background as NOT(fill AND background) is
// always white. The pattern is anchored at the inner top-left corner, where
// Qt's cross pattern puts the lines at row 3 and column 4 of each cell.
void WorkspaceView::paintHatch(QPainter &painter) const
{
    painter.setBrushOrigin(0, 0);
    painter.fillRect(QRect(QPoint(0, 0), contentsRect().size()), QBrush(Qt::white, Qt::CrossPattern));
}

// The crop and the dithering are the save's own, so the opaque pixels are
// the file's; where the face is transparent the workspace shows as drawn.
// Drawn pixel for pixel, each replicated on finer displays.
void WorkspaceView::paintFace(QPainter &painter)
{
    const QImage face = FaceWriter::face(m_faceCrop, m_document->levels(), m_document->model().pictureRect(),
                                         FaceColours::Dithered);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(WorkspaceGeometry::cropPixels().topLeft(), face);
    painter.restore();
}

void WorkspaceView::showEarlyPicture(const PictureLevels &part, const QRectF &twips)
{
    m_early = part;
    m_earlyTwips = twips;
    // At once: the whole picture's decode starts next and competes for the
    // processor.
    repaint();
}

void WorkspaceView::clearEarlyPicture()
{
    if (m_early.picture().isNull())
        return;
    m_early = PictureLevels();
    update();
}

void WorkspaceView::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        const QRect inner = contentsRect();
        painter.setClipRect(inner);
        painter.translate(inner.topLeft());
        paintHatch(painter);
        if (!m_early.picture().isNull()) {
            painter.save();
            WorkspacePainter::paint(painter, m_early, m_earlyTwips);
            painter.restore();
        } else if (m_document) {
            painter.save();
            WorkspacePainter::paint(painter, m_document->levels(), m_document->model().pictureRect());
            painter.restore();
            if (m_document->model().picLoaded() && m_document->faceColours() == FaceColours::Dithered)
                paintFace(painter);
        }
        // The outline lies inside the frame's square, 2 pixels wide.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(FrameColour, FrameWidth));
        painter.setBrush(Qt::NoBrush);
        const qreal half = FrameWidth / 2.0;
        painter.drawEllipse(QRectF(WorkspaceGeometry::circlePixels()).adjusted(half, half, -half, -half));
    }
    QFrame::paintEvent(event);  // the sunken border
}

QPointF WorkspaceView::innerPosition(const QMouseEvent &event) const
{
    return event.position() - QPointF(contentsRect().topLeft());
}

void WorkspaceView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    emit pressed(event->button(), innerPosition(*event));
}

void WorkspaceView::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    emit moved(event->buttons(), innerPosition(*event));
}

void WorkspaceView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    emit released(event->button(), innerPosition(*event));
}
