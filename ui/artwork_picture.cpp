/*
 * Fixes the widget at its picture's size and asks for the artwork at each paint, following ratio
 * changes.
 */
#include "ui/artwork_picture.h"

#include <QPainter>

ArtworkPicture::ArtworkPicture(Artwork::Picture picture, QWidget *parent) : QWidget(parent), m_picture(picture)
{
    setFixedSize(Artwork::size(picture));
}

void ArtworkPicture::paintEvent(QPaintEvent *)
{
    QPainter(this).drawPixmap(0, 0, Artwork::pixmap(m_picture, devicePixelRatioF()));
}
