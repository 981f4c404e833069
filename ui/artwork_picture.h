#pragma once

#include "ui/artwork.h"

#include <QWidget>

// An image element that is only a picture (a title icon, a logo): one piece
// of artwork at its 96-dpi size in logical pixels, drawn at the screen's
// device pixel ratio. It takes no focus and is no button to screen readers.
class ArtworkPicture : public QWidget {
    Q_OBJECT

public:
    explicit ArtworkPicture(Artwork::Picture picture, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Artwork::Picture m_picture;
};
