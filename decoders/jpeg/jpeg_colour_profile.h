#pragma once

#include <QByteArray>
#include <QColorSpace>

// The colour space of a JPEG file held in memory, from the ICC profile its
// APP2 "ICC_PROFILE" blocks carry (a profile over 64 KB is split across
// several, numbered). Invalid when there is none, or its pieces do not add
// up to one profile.
class JpegColourProfile {
public:
    static QColorSpace read(const QByteArray &jpeg);
};
