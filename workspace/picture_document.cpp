#include "workspace/picture_document.h"

void PictureDocument::open(const QImage &picture)
{
    m_levels.setPicture(picture);
    m_model.open(picture.size());
}
