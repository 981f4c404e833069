#include "place/workspace_model.h"

#include "base/twips.h"
#include "place/workspace_geometry.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

namespace {

// v after this many steps adding step in single precision, each rounded
// as a single step rounds it. Between powers of two the spacing of floats is
// fixed; once two steps in a row add the same amount there, every step does
// until the next power (where a tie is broken to even, the first may
// differ), so those steps are taken at once, short of the power. Once a step
// changes nothing, the rest change nothing.
float stepped(float v, float step, qint64 times)
{
    while (times > 0) {
        const float next = v + step;
        if (next == v)
            break;
        const float d = next - v;  // exact: both are within a factor of two, or d is tiny
        const float after = next + step;
        qint64 jump = 1;
        if (v != 0 && after - next == d && (v > 0) == (after > 0) && std::ilogb(v) == std::ilogb(after)) {
            const double size = std::fabs(double(v));
            const double low = std::ldexp(1.0, std::ilogb(v));
            const double margin = 2 * std::fabs(double(d));
            const double room = (v > 0) == (d > 0) ? 2 * low - margin - size : size - low - margin;
            jump = std::max<qint64>(1, std::min(times, qint64(room / std::fabs(double(d)))));
        }
        v = float(double(v) + double(jump) * double(d));
        times -= jump;
    }
    return v;
}

using Geometry = WorkspaceGeometry;

// Below the quarter steps a factor is a power of two or three quarters of
// one, so the steps next to it are exact: 2^e steps to 3/4 * 2^e and back.
float stepBelow(float scale)
{
    if (scale > WorkspaceModel::QuarterStepsFrom)
        return scale - WorkspaceModel::ZoomStep;
    int exponent = 0;
    return std::frexp(scale, &exponent) == 0.5f ? scale * 0.75f : std::ldexp(0.5f, exponent);
}

float stepAbove(float scale)
{
    if (scale >= WorkspaceModel::QuarterStepsFrom)
        return scale + WorkspaceModel::ZoomStep;
    int exponent = 0;
    return std::frexp(scale, &exponent) == 0.5f ? scale * 1.5f : std::ldexp(1.0f, exponent);
}

// A picture of this natural size at this factor, its centre on the
// circle's; at factor 1 the sizes are the natural ones to the bit.
WorkspaceModel::Place centred(float picWidth, float picHeight, float scale)
{
    const auto width = static_cast<float>(double(picWidth) * scale);
    const auto height = static_cast<float>(double(picHeight) * scale);
    return {picWidth,
            picHeight,
            scale,
            {(Geometry::RootWidth - width) / 2, (Geometry::RootHeight - height) / 2, width, height}};
}

bool coversCircle(const WorkspaceModel::Place &place) { return place.rect.contains(Geometry::circleTwips()); }

}  // namespace

WorkspaceModel::WorkspaceModel() : m_centerX(Geometry::zoomAnchor().x()), m_centerY(Geometry::zoomAnchor().y()) {}

QRect WorkspaceModel::picturePixelRect() const { return twips::toPixels(pictureRect()); }

QPointF WorkspaceModel::pictureTwipsAt(QPointF workspacePixel) const
{
    return (workspacePixel - picturePixelRect().topLeft()) * twips::PerPixel;
}

void WorkspaceModel::open(QSize naturalSizePx)
{
    m_picLoaded = true;
    m_picWidth = static_cast<float>(naturalSizePx.width() * twips::PerPixel);
    m_picHeight = static_cast<float>(naturalSizePx.height() * twips::PerPixel);
    setPlace(openPlace(m_picWidth, m_picHeight));
    m_moveMode = true;
}

// A picture that covers the circle does not fit in it, so the framing
// lies above the last step down.
WorkspaceModel::Place WorkspaceModel::openPlace(float picWidth, float picHeight)
{
    float scale = 1;
    if (picWidth > Geometry::InnerWidth || picHeight > Geometry::InnerHeight)
        while (coversCircle(centred(picWidth, picHeight, stepBelow(scale))))
            scale = stepBelow(scale);
    return centred(picWidth, picHeight, scale);
}

void WorkspaceModel::setPlace(const Place &place)
{
    m_picWidth = place.picWidth;
    m_picHeight = place.picHeight;
    m_picScale = place.picScale;
    m_left = static_cast<float>(place.rect.x());
    m_top = static_cast<float>(place.rect.y());
    m_width = static_cast<float>(place.rect.width());
    m_height = static_cast<float>(place.rect.height());
}

bool WorkspaceModel::setPlaceIfChanged(const Place &place)
{
    if (!m_picLoaded || place == this->place())
        return false;
    setPlace(place);
    return true;
}

// Steps down from the largest quarter step the diagonal allows; the float
// sizes decide, as for zoom out.
bool WorkspaceModel::fitInCircle()
{
    if (!m_picLoaded)
        return false;
    const double largest = Geometry::CropSize / std::hypot(double(m_picWidth), double(m_picHeight));
    float scale = std::clamp(float(std::floor(largest / ZoomStep) * ZoomStep), QuarterStepsFrom, MaxScale);
    while (!fitsInCircleAt(scale))
        scale = stepBelow(scale);
    const double width = double(m_picWidth) * scale;
    const double height = double(m_picHeight) * scale;
    return setPlaceIfChanged(
        {m_picWidth, m_picHeight, scale, {m_centerX - width / 2, m_centerY - height / 2, width, height}});
}

// The picture's point under the anchor, (u, v) from its top-left corner,
// lies at (height - v, u) after a clockwise turn and at (v, width - u)
// after an anticlockwise one.
void WorkspaceModel::turn(bool clockwise)
{
    const double u = m_centerX - double(m_left);
    const double v = m_centerY - double(m_top);
    const double w = m_width;
    const double h = m_height;
    const QPointF turned = clockwise ? QPointF(h - v, u) : QPointF(v, w - u);
    setPlace({m_picHeight, m_picWidth, m_picScale, {m_centerX - turned.x(), m_centerY - turned.y(), h, w}});
}

bool WorkspaceModel::zoomIn()
{
    if (!m_picLoaded || m_picScale >= MaxScale)
        return false;
    zoomTo(stepAbove(m_picScale));
    return true;
}

bool WorkspaceModel::zoomOut()
{
    if (!m_picLoaded || (m_picScale <= QuarterStepsFrom && fitsInCircle()))
        return false;
    zoomTo(stepBelow(m_picScale));
    return true;
}

bool WorkspaceModel::fitsInCircle() const { return fitsInCircleAt(m_picScale); }

bool WorkspaceModel::fitsInCircleAt(float scale) const
{
    const auto width = static_cast<float>(double(m_picWidth) * scale);
    const auto height = static_cast<float>(double(m_picHeight) * scale);
    return std::hypot(double(width), double(height)) <= Geometry::CropSize;
}

// Keeps the picture's point under the anchor in place. The current width W
// is PicWidth times the old factor, so L + (L - CenterX) / W * PicWidth * step
// is CenterX + (L - CenterX) * new factor / old factor. Left and top are
// taken to whole twips first, which is why a zoom in and out again can land
// a fraction of a twip away from where it started. Every factor is a
// multiple of a power of two, so the step is exact.
void WorkspaceModel::zoomTo(float scale)
{
    const double step = double(scale) - double(m_picScale);
    m_picScale = scale;
    const double l = static_cast<double>(twips::roundHalfEven(m_left));
    const double t = static_cast<double>(twips::roundHalfEven(m_top));
    m_left = static_cast<float>(l + (l - m_centerX) / m_width * m_picWidth * step);
    m_top = static_cast<float>(t + (t - m_centerY) / m_height * m_picHeight * step);
    m_width = static_cast<float>(static_cast<double>(m_picWidth) * m_picScale);
    m_height = static_cast<float>(static_cast<double>(m_picHeight) * m_picScale);
}

bool WorkspaceModel::selectMoveTool()
{
    if (m_moveMode)
        return false;
    m_moveMode = true;
    return true;
}

void WorkspaceModel::mousePress(Qt::MouseButton button, QPointF pos)
{
    if (!m_moveMode || button != Qt::LeftButton)
        return;
    m_dragX = static_cast<float>(pos.x());
    m_dragY = static_cast<float>(pos.y());
    m_dragging = true;
    m_pointer = Pointer::GrabbingHand;
}

bool WorkspaceModel::mouseMove(QPointF pos)
{
    if (!m_dragging) {
        m_pointer = m_moveMode ? Pointer::OpenHand : Pointer::Default;
        return false;
    }
    const float left = static_cast<float>(m_left + pos.x() - m_dragX);
    const float top = static_cast<float>(m_top + pos.y() - m_dragY);
    const bool moved = left != m_left || top != m_top;
    m_left = left;
    m_top = top;
    return moved;
}

void WorkspaceModel::mouseRelease(Qt::MouseButton button)
{
    if (button == Qt::LeftButton)
        m_dragging = false;
}

bool WorkspaceModel::reachesPicture(QPointF workspacePixel) const
{
    const QPoint pixel(qFloor(workspacePixel.x()), qFloor(workspacePixel.y()));
    return m_pointerHeld || picturePixelRect().contains(pixel);
}

void WorkspaceModel::workspacePress(Qt::MouseButton button, QPointF workspacePixel)
{
    if (!reachesPicture(workspacePixel))
        return;
    m_pointerHeld = true;
    mousePress(button, pictureTwipsAt(workspacePixel));
}

bool WorkspaceModel::workspaceMove(QPointF workspacePixel)
{
    return reachesPicture(workspacePixel) && mouseMove(pictureTwipsAt(workspacePixel));
}

void WorkspaceModel::workspaceRelease(Qt::MouseButton button, Qt::MouseButtons stillHeld)
{
    if (!m_pointerHeld)
        return;
    m_pointerHeld = stillHeld != Qt::NoButton;
    mouseRelease(button);
}

WorkspaceModel::Pointer WorkspaceModel::pointerAt(QPointF workspacePixel) const
{
    return reachesPicture(workspacePixel) ? m_pointer : Pointer::Default;
}

bool WorkspaceModel::moveBySteps(qint64 right, qint64 down)
{
    const float left = stepped(m_left, right < 0 ? -MoveStep : MoveStep, qAbs(right));
    const float top = stepped(m_top, down < 0 ? -MoveStep : MoveStep, qAbs(down));
    const bool moved = left != m_left || top != m_top;
    m_left = left;
    m_top = top;
    return moved;
}
