#pragma once

#include "decoders/decoded_picture.h"
#include "render/level_part.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <atomic>
#include <functional>
#include <optional>

// What a decode may spend and when it must stop.
struct DecodeRequest {
    // The largest picture accepted, counted at four bytes a pixel whatever
    // the format, and with it what the format's library allocates for its
    // own work: checked before the memory is asked for.
    qint64 byteLimit = 0;
    // Once set, the decode ends within a row, strip, scan band or tile, with
    // no picture.
    const std::atomic_bool *cancelled = nullptr;
    // The picture reduced 2^level times each way (PictureLevels' levels),
    // at most the decoder's reducedLevels() for the file.
    int level = 0;

    bool isCancelled() const { return cancelled && cancelled->load(std::memory_order_relaxed); }
};

// Part of a picture, decoded at a level: the pixels and where they lie in
// that level of the upright picture, whose size is given too. The part
// comes upright: its upright field is not looked at.
struct DecodedPart {
    DecodedPicture picture;
    QPoint origin;  // pixels of the level
    QSize size;  // the whole upright picture's, level 0
    int level = 0;
};

// One format's reader. A row of the format table names it; the loader asks
// it to recognise a file's first bytes, then to decode them.
//
// A decoder returns its picture upright, or says in DecodedPicture::upright
// what turn its container's orientation still asks for; it sets the
// picture's colour space from the file's profile, and the loader converts
// to sRGB. Every pixel of the result is written by the decoder or zeroed.
class PictureDecoder {
public:
    // The part of the upright picture to decode, given its size, and the
    // level the drawing reads; the decoder decodes that part of level
    // min(level, reducedLevels(bytes)).
    using PartFor = std::function<LevelPart(QSize uprightSize)>;
    // What becomes of the data after the part: read to its end, so that
    // exactly the files decode() refuses are refused; or left unread, for an
    // early look at the part while the whole is decoded.
    enum class Rest { Read, Left };

    virtual ~PictureDecoder() = default;

    // How many halvings the decoder makes of the file by itself, for less
    // than the whole decode: its levels 1 to this are PictureLevels'
    // sources. None for most formats: libpng has no reduced decode,
    // libwebp's scaling decodes every pixel and then resamples (no saving,
    // and other pixels than the levels'), libheif 1.15 has none; their
    // levels are the box means of the picture.
    virtual int reducedLevels(QByteArrayView bytes) const
    {
        (void)bytes;
        return 0;
    }
    // Whether a file that begins with head is this format's.
    virtual bool recognises(QByteArrayView head) const = 0;
    // The whole picture, at the request's level.
    virtual DecodedPicture decode(const QByteArray &bytes, const DecodeRequest &request) const = 0;
    // Only the part partFor names, where the format can decode a part for
    // less than the whole; nothing where it cannot (the loader then decodes
    // the whole).
    virtual std::optional<DecodedPart> decodePart(const QByteArray &bytes, const DecodeRequest &request,
                                                  const PartFor &partFor, Rest rest) const
    {
        (void)bytes, (void)request, (void)partFor, (void)rest;
        return std::nullopt;
    }
};
