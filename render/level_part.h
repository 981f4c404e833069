#pragma once

#include <QRect>

// What a drawing reads of a picture: the level it draws from and the part
// of the picture that level's pixels cover, in picture (level 0) pixels.
struct LevelPart {
    QRect part;
    int level = 0;
};
