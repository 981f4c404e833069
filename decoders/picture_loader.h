#pragma once

#include "base/failure.h"
#include "decoders/picture_decoder.h"
#include "render/picture_levels.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// What loading a picture gave: the picture, or why there is none.
struct PictureLoadResult {
    QImage image;  // null when the picture could not be read
    Failure failure;  // None on success

    bool ok() const { return !image.isNull(); }
};

// What decoding a picture's levels gave: its sources (PictureLevels), whole
// or the part of one, with the whole picture's size; or why there are none.
struct PictureLevelsResult {
    PictureLevels picture;
    Failure failure;

    bool ok() const { return !failure; }
};

// A picture file read into memory, not decoded yet; where its decoder can
// decode a part for less than the whole (a baseline JPEG larger than the
// part asked for, or reduced), that part decoded already at the level asked
// for, without reading the data after it (no pixels otherwise): something to
// show while the whole is decoded, which alone says whether the file is
// sound.
struct PictureRead {
    QByteArray bytes;
    Failure failure;
    PictureLevels early;
};

// Reads a picture the way the open command needs it: the file read once
// into memory, its kind told from the content against the formats the tool
// reads (never from the name), upright as its orientation says, and in the
// pixel format the decoder produced (converting a 48 MP photo would cost a
// fifth of a second); a picture with a colour profile converted to sRGB.
class PictureLoader {
public:
    // Largest decoded picture accepted, MB: about 250 megapixels at 32 bits.
    static constexpr int AllocationLimitMb = 1024;

    static PictureLoadResult load(const QString &path);
    // A picture already in memory, such as one read from standard input;
    // name is what a failure names. cancelled, once set, ends the decode
    // early with no picture, where the format's decoder looks at it (JPEG's
    // does; a large PNG, read through Qt, runs to its end).
    static PictureLoadResult decode(const QByteArray &bytes, const QString &name,
                                    const std::atomic_bool *cancelled = nullptr);
    // The sources of the levels of the picture held decoded from bytes:
    // what is held (the picture whole, and any part of a level), with each
    // of its decoder's reduced levels that is not held whole decoded whole,
    // upright and in sRGB as the picture is, each on a thread of its own
    // (they are small beside the picture, their decoders' work memory
    // smaller still).
    static PictureLevelsResult withReducedLevels(const QByteArray &bytes, const QString &name,
                                                 const PictureLevels &held,
                                                 const std::atomic_bool *cancelled = nullptr);
    // decode() and withReducedLevels(): the sources of the levels as the
    // window draws and saves them.
    static PictureLevelsResult decodeLevels(const QByteArray &bytes, const QString &name,
                                            const std::atomic_bool *cancelled = nullptr);
    // How many reduced levels the picture in bytes, of uprightSize, has from
    // its decoder: the decoder's own, but none smaller than a drawing can
    // use; none when no decoder reads it.
    static int reducedLevels(const QByteArray &bytes, QSize uprightSize);
    // For a single drawing, such as tessaly-export's crop: where the format's
    // decoder can (JPEG's), only the part partFor names for the upright size
    // is decoded, of the level the drawing reads (or of the deepest of the
    // decoder's reduced levels above it), and with the rest read the same
    // files are refused as by decode(); the limit counts what is decoded.
    // Other formats are decoded whole.
    static PictureLevelsResult decodePart(const QByteArray &bytes, const QString &name,
                                          const PictureDecoder::PartFor &partFor,
                                          PictureDecoder::Rest rest = PictureDecoder::Rest::Read);
    // The file read, and its early part decoded where that pays; decode()
    // the bytes next.
    static PictureRead read(const QString &path, const PictureDecoder::PartFor &earlyPart);
};
