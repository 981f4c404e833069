#pragma once

#include <QImage>
#include <QImageIOHandler>

// What a decoder made of a file held in memory: the picture, or why not.
struct DecodedPicture {
    enum class Outcome {
        Decoded,
        Corrupt,  // damaged, or its pixel data is incomplete
        Unsupported,  // a valid file of a kind not read here
        DecoderMissing,  // a kind read here, by a module this install lacks or cannot open
        TooLarge,  // over the decode limit, or the memory is not there
    };

    QImage image;  // null unless Decoded
    Outcome outcome = Outcome::Corrupt;
    // The turn and mirror that still make image upright (a container's EXIF
    // orientation the decoder did not apply itself); the loader applies it.
    QImageIOHandler::Transformations upright = QImageIOHandler::TransformationNone;
};
