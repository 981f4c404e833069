#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <Qt>

// The picture workspace as plain state: where the user's picture Ptrue lies
// inside the workspace PRoot, its zoom, the drag in progress and the pointer
// it shows. No widget here; the view paints from it and forwards its events.
//
// Units: every position and size is in twips (15 to the pixel at 96 dpi),
// x to the right and y downwards, measured from PRoot's inner top-left
// corner. Ptrue's left, top, width and height are single precision; mixed
// arithmetic runs in double precision and is stored back as float.
class WorkspaceModel {
public:
    enum class Pointer { Default, OpenHand, GrabbingHand };

    // Zoom factors run in quarter steps from 0.25 up to 64. Below 0.25 each
    // halving is split as the quarter steps split the one above it (0.25,
    // 0.1875, 0.125, 0.09375, 0.0625, ...: no step shrinks by more than a
    // third), for as long as the whole picture does not yet fit in the
    // circle (its diagonal is longer than the crop square's side), so the
    // last step down is the first at which it fits.
    static constexpr float ZoomStep = 0.25f;
    static constexpr float QuarterStepsFrom = 0.25f;
    static constexpr float MaxScale = 64.0f;
    // One step of moveBySteps, twips.
    static constexpr float MoveStep = 50.0f;

    // Everything that places the picture: its natural size, zoom, place and
    // size. Undo puts one back whole.
    struct Place {
        float picWidth;
        float picHeight;
        float picScale;
        QRectF rect;
        bool operator==(const Place &) const = default;
    };

    WorkspaceModel();

    // A picture has been loaded (set by open, never cleared).
    bool picLoaded() const { return m_picLoaded; }
    // Zoom factor: 0 before the first picture, then 1 after each open.
    float picScale() const { return m_picScale; }

    // Ptrue's place and size, twips.
    QRectF pictureRect() const { return {m_left, m_top, m_width, m_height}; }
    // The whole-pixel rectangle the picture is drawn into, relative to
    // PRoot's inner top-left corner.
    QRect picturePixelRect() const;
    // A point of PRoot's inner area in logical pixels, as twips relative to
    // the top-left corner of the drawn picture: what the mouse events take.
    QPointF pictureTwipsAt(QPointF workspacePixel) const;

    Place place() const { return {m_picWidth, m_picHeight, m_picScale, pictureRect()}; }
    void setPlace(const Place &place);

    // Move mode: the border of the move tool. Off until the first open.
    bool moveMode() const { return m_moveMode; }

    // Shows a picture of the given pixel size where openPlace puts it, move
    // mode on. Marks the workspace as loaded.
    void open(QSize naturalSizePx);
    // One zoom step about the anchor. False when nothing changed: no
    // picture yet, or the factor is already at its limit.
    bool zoomIn();
    bool zoomOut();
    // The largest zoom step at which the whole picture fits in the circle,
    // centred under the anchor. False when nothing changed.
    bool fitInCircle();
    // Where an open puts a picture of this natural size, twips, centred on
    // the circle: at factor 1 where it fits inside PRoot's inner area, else
    // framed, at the smallest zoom step at which it still covers the whole
    // circle frame. Framing never zooms in: a picture too narrow to cover
    // the circle at factor 1 stays at 1.
    static Place openPlace(float picWidth, float picHeight);
    // Natural size swapped by a quarter turn of the picture's pixels: the
    // point of the picture under the anchor stays under it, the factor is
    // kept. clockwise: the turn's direction.
    void turn(bool clockwise);
    // The move tool: turns move mode on. False when it already was.
    bool selectMoveTool();

    // Mouse events of the picture; positions in twips relative to its
    // top-left corner. mouseMove returns whether the picture moved.
    void mousePress(Qt::MouseButton button, QPointF pos);
    bool mouseMove(QPointF pos);
    void mouseRelease(Qt::MouseButton button);

    // Pointer events of the whole workspace, positions in logical pixels of
    // its inner area. They reach the picture as its own events where the
    // picture lies, and every one of them from a press on the picture until
    // the last button is up, as a pressed control keeps the pointer.
    // workspaceMove returns whether the picture moved.
    void workspacePress(Qt::MouseButton button, QPointF workspacePixel);
    bool workspaceMove(QPointF workspacePixel);
    void workspaceRelease(Qt::MouseButton button, Qt::MouseButtons stillHeld);
    // The pointer the workspace shows at this point: the picture's own over
    // the picture and while it holds the pointer, else the system default.
    Pointer pointerAt(QPointF workspacePixel) const;

    // A left-button drag of the picture is under way.
    bool dragging() const { return m_dragging; }

    // Moves the picture by MoveStep this many times to the right (negative:
    // left) and down (negative: up), in every state, each step rounded to
    // single precision as a step of its own is. Once a step moves the
    // picture no further, nor would the rest, so the work stops growing with
    // the count. True when the picture moved.
    bool moveBySteps(qint64 right, qint64 down);

private:
    friend class TestAccess;  // the pointer state, for the tests

    void zoomTo(float scale);
    bool fitsInCircle() const;
    bool fitsInCircleAt(float scale) const;
    bool setPlaceIfChanged(const Place &place);
    bool reachesPicture(QPointF workspacePixel) const;

    bool m_picLoaded = false;
    float m_picWidth = 0;
    float m_picHeight = 0;
    float m_picScale = 0;
    bool m_dragging = false;
    float m_dragX = 0;
    float m_dragY = 0;
    int m_centerX;
    int m_centerY;

    float m_left = -1920;
    float m_top = -120;
    float m_width = 2055;
    float m_height = 2055;
    bool m_moveMode = false;
    Pointer m_pointer = Pointer::Default;
    bool m_pointerHeld = false;  // a press on the picture keeps the pointer
};
