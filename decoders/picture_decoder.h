#pragma once

#include "decoders/decoded_picture.h"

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

    bool isCancelled() const { return cancelled && cancelled->load(std::memory_order_relaxed); }
};

// Part of a picture, decoded: the pixels and where they lie in the upright
// picture, whose size is given too. The part comes upright: its upright
// field is not looked at.
struct DecodedPart {
    DecodedPicture picture;
    QPoint origin;
    QSize size;  // the whole upright picture's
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
    // The part of the upright picture to decode, given its size.
    using PartFor = std::function<QRect(QSize uprightSize)>;
    // What becomes of the data after the part: read to its end, so that
    // exactly the files decode() refuses are refused; or left unread, for an
    // early look at the part while the whole is decoded.
    enum class Rest { Read, Left };

    virtual ~PictureDecoder() = default;

    // Whether a file that begins with head is this format's.
    virtual bool recognises(QByteArrayView head) const = 0;
    // The whole picture.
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
