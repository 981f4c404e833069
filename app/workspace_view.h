#pragma once

#include "face/circle_crop.h"
#include "ui/focus_mark.h"

#include <QFrame>
#include <QPointF>
#include <QRect>

class PictureDocument;
class QPainter;

// The workspace PRoot: a sunken 3-D border 2 pixels wide around an inner area
// painted, back to front, with the workspace colour, the white cross hatch
// ShapeButtom, the document's picture Ptrue where it lies and the blue circle
// frame ShapeTop. The hatch and the frame take no pointer events: every press,
// move and release over the inner area reaches the view and is forwarded.
//
// The circle the save cuts out shows the face as the save would write it, in
// the document's colours, from the first frame of an early part on; its
// transparent pixels show the workspace beneath.
// Before any picture the circle says how to start.
//
// Tab reaches it (it comes first, so the window opens with it focused) and
// screen readers name it and read its zoom and dithering.
//
// Units: logical pixels, relative to the inner area's top-left corner.
class WorkspaceView : public QFrame {
    Q_OBJECT

public:
    explicit WorkspaceView(QWidget *parent = nullptr);

    // The document whose picture is painted between the hatch and the frame;
    // none paints no picture. It must outlive the view or be unset.
    void setDocument(const PictureDocument *document);
    // The document changed: paints it again and states its zoom and
    // dithering to screen readers.
    void showDocument();
    // What the empty workspace says: "打开 (Ctrl+O)", a line break, "或把图片拖到这里".
    static QString startHint();
    // A picture still being read, painted at twips in the document's
    // picture's place until cleared.
    void showEarlyPicture(const PictureLevels &part, const QRectF &twips);
    void clearEarlyPicture();

signals:
    // Positions are in inner-area pixels and may lie outside it while a
    // button is held, since the pressed view keeps the pointer.
    void pressed(Qt::MouseButton button, QPointF position);
    void moved(Qt::MouseButtons buttons, QPointF position);
    void released(Qt::MouseButton button, QPointF position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QPointF innerPosition(const QMouseEvent &event) const;
    void paintHatch(QPainter &painter) const;
    const QImage &clearedCircle(qreal ratio);
    void paintPicture(QPainter &painter, const PictureLevels &levels, const QRectF &twips);
    void paintStartHint(QPainter &painter) const;
    QString description() const;

    const PictureDocument *m_document = nullptr;
    CircleCrop m_faceCrop;  // the preview's own crop buffer
    QImage m_clearedCircle;  // made at the last pixel ratio drawn at
    PictureLevels m_early;
    QRectF m_earlyTwips;
    FocusMark m_focusMark;
};
