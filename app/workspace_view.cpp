#include "app/workspace_view.h"

#include "app/key_table.h"
#include "app/tool_index.h"
#include "face/face_writer.h"
#include "place/picture_document.h"
#include "place/workspace_geometry.h"
#include "render/workspace_painter.h"
#include "ui/arial_font.h"
#include "ui/colours.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

namespace {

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
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("图片工作区"));
    setAccessibleDescription(description());
}

void WorkspaceView::setDocument(const PictureDocument *document)
{
    m_document = document;
    showDocument();
}

void WorkspaceView::showDocument()
{
    const QString said = description();
    if (accessibleDescription() != said)
        setAccessibleDescription(said);
    update();
}

QString WorkspaceView::startHint()
{
    return KeyTable::withToolKey(QStringLiteral("打开"), tool::OpenTool) + QStringLiteral("\n或把图片拖到这里");
}

// "缩放 125%，色彩抖动：开"; before a picture the hint in its place.
QString WorkspaceView::description() const
{
    const bool dithered = m_document && m_document->faceColours() == FaceColours::Dithered;
    const QString dithering = QStringLiteral("色彩抖动：") + (dithered ? QStringLiteral("开") : QStringLiteral("关"));
    if (!m_document || !m_document->model().picLoaded())
        return startHint().replace(QLatin1Char('\n'), QChar(0xFF0C)) + QStringLiteral("。") + dithering;
    const double percent = double(m_document->model().picScale()) * 100;
    return QStringLiteral("缩放 %1%，").arg(QLocale::c().toString(percent, 'g', 7)) + dithering;
}

// In the middle of the circle, in the title's font and the window's text
// colour.
void WorkspaceView::paintStartHint(QPainter &painter) const
{
    painter.save();
    painter.setFont(arialFont(12));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(WorkspaceGeometry::circlePixels(), Qt::AlignCenter, startHint());
    painter.restore();
}

// The standard cross hatch, white lines one pixel wide every 8 pixels. Its
// black fill combined with the background as NOT(fill AND background) is
// always white. Anchored at the inner top-left corner, the lines lie at row 3
// and column 4 of each cell. Drawn as lines of logical pixels, the hatch at
// any scale is the one at 96 dpi enlarged, as the picture and the face are.
void WorkspaceView::paintHatch(QPainter &painter) const
{
    const QSize inner = contentsRect().size();
    for (int x = 4; x < inner.width(); x += 8)
        painter.fillRect(QRect(x, 0, 1, inner.height()), Qt::white);
    for (int y = 3; y < inner.height(); y += 8)
        painter.fillRect(QRect(0, y, inner.width(), 1), Qt::white);
}

// The workspace as it lies under the picture, inside the circle only, at
// the pixel ratio of the device: drawn over the picture, it clears the
// circle for the face.
const QImage &WorkspaceView::clearedCircle(qreal ratio)
{
    if (m_clearedCircle.isNull() || m_clearedCircle.devicePixelRatio() != ratio) {
        const QRect square = WorkspaceGeometry::cropPixels();
        QImage cleared(square.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        cleared.setDevicePixelRatio(ratio);
        cleared.fill(Qt::transparent);
        QPainter painter(&cleared);
        painter.translate(-square.topLeft());
        painter.setClipRegion(CircleCrop::circle().translated(square.topLeft()));
        painter.fillRect(square, palette().window());
        paintHatch(painter);
        painter.end();
        m_clearedCircle = cleared;
    }
    return m_clearedCircle;
}

// The circle shows the face the save would write, its crop and colours the
// save's own, drawn pixel for pixel (each replicated on finer displays);
// around it the picture is drawn smoothly. Where the face is transparent the
// workspace shows, not the picture.
void WorkspaceView::paintPicture(QPainter &painter, const PictureLevels &levels, const QRectF &twips)
{
    const FaceColours colours = m_document ? m_document->faceColours() : FaceColours::Nearest;
    const QImage face = FaceWriter::face(m_faceCrop, levels, twips, colours);
    const QPoint corner = WorkspaceGeometry::cropPixels().topLeft();
    painter.save();
    WorkspacePainter::paint(painter, levels, twips);
    painter.restore();
    if (face.isNull())
        return;
    painter.drawImage(corner, clearedCircle(painter.device()->devicePixelRatio()));
    painter.drawImage(corner, face);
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
    if (m_early.isNull())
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
        if (!m_early.isNull())
            paintPicture(painter, m_early, m_earlyTwips);
        else if (m_document && m_document->model().picLoaded())
            paintPicture(painter, m_document->levels(), m_document->model().pictureRect());
        else if (m_document)
            paintStartHint(painter);
        // The outline lies inside the frame's square, 2 pixels wide.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colours::FrameBlue, FrameWidth));
        painter.setBrush(Qt::NoBrush);
        const qreal half = FrameWidth / 2.0;
        painter.drawEllipse(QRectF(WorkspaceGeometry::circlePixels()).adjusted(half, half, -half, -half));
    }
    QFrame::paintEvent(event);  // the sunken border
    if (m_focusMark.shownOn(*this)) {
        QPainter painter(this);
        FocusMark::paint(painter, contentsRect());
    }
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

void WorkspaceView::focusInEvent(QFocusEvent *event)
{
    m_focusMark.focusIn(*event);
    QFrame::focusInEvent(event);
}

void WorkspaceView::focusOutEvent(QFocusEvent *event)
{
    m_focusMark.focusOut(*event);
    QFrame::focusOutEvent(event);
}
