#pragma once

#include <QByteArray>

// The ICC profile of a JPEG file held in memory, from its APP2
// "ICC_PROFILE" blocks (a profile over 64 KB is split across several,
// numbered). Empty when there is none, or its pieces do not add up to one
// profile.
class JpegColourProfile {
public:
    static QByteArray read(const QByteArray &jpeg);
};
