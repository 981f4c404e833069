#pragma once

#include "face/circle_crop.h"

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
//
// Units: logical pixels, relative to the inner area's top-left corner.
class WorkspaceView : public QFrame {
    Q_OBJECT

public:
    explicit WorkspaceView(QWidget *parent = nullptr);

    // The document whose picture is painted between the hatch and the frame;
    // none paints no picture. It must outlive the view or be unset.
    void setDocument(const PictureDocument *document);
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

private:
    QPointF innerPosition(const QMouseEvent &event) const;
    void paintHatch(QPainter &painter) const;
    const QImage &clearedCircle(qreal ratio);
    void paintPicture(QPainter &painter, const PictureLevels &levels, const QRectF &twips);

    const PictureDocument *m_document = nullptr;
    CircleCrop m_faceCrop;  // the preview's own crop buffer
    QImage m_clearedCircle;  // made at the last pixel ratio drawn at
    PictureLevels m_early;
    QRectF m_earlyTwips;
};
