#pragma once

#include <QImage>

// What a decoder made of a file held in memory: the picture, or why not.
struct DecodedPicture {
    enum class Outcome {
        Decoded,
        Corrupt,  // damaged, or its pixel data is incomplete
        Unsupported,  // a valid file of a kind not read here
        TooLarge,  // over the decode limit, or the memory is not there
    };

    QImage image;  // null unless Decoded
    Outcome outcome = Outcome::Corrupt;
};
