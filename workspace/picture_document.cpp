/*
 * Replaces the levels object whole, so a picture and its levels change together.
 */
#include "workspace/picture_document.h"

void PictureDocument::open(const QImage &picture)
{
    m_levels = PictureLevels(picture);
    m_model.open(picture.size());
}

void PictureDocument::keepLevels(const PictureLevels &levels)
{
    // Copies sharing pixel data have equal keys; no pixels are compared.
    if (levels.picture().cacheKey() == picture().cacheKey())
        m_levels = levels;
}

void PictureDocument::dropLevels() { m_levels = PictureLevels(picture()); }
