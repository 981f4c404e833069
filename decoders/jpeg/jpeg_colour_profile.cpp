/*
 * Gathers the numbered pieces of an ICC profile from a JPEG's APP2 segments and joins them by
 * number, whatever their order in the file.
 */
#include "decoders/jpeg/jpeg_colour_profile.h"

#include "decoders/jpeg/jpeg_segments.h"

#include <map>

namespace {

// The signature, then the piece's number (from 1) and the number of pieces.
const QByteArrayView Signature("ICC_PROFILE\0", 12);
constexpr qsizetype PieceAt = 12 + 2;

}  // namespace

QByteArray JpegColourProfile::read(const QByteArray &jpeg)
{
    std::map<int, QByteArrayView> pieces;
    int count = 0;
    for (const JpegSegments::Segment &segment : JpegSegments::read(jpeg)) {
        if (segment.marker != JpegSegments::App2 || !segment.payload.startsWith(Signature) ||
            segment.payload.size() < PieceAt)
            continue;
        const int number = uchar(segment.payload[12]);
        const int of = uchar(segment.payload[13]);
        // A number outside 1 to the total, a total that changes between pieces or a repeated
        // number drops the whole profile.
        if (number < 1 || number > of || (count && of != count) || pieces.count(number))
            return {};
        count = of;
        pieces[number] = segment.payload.sliced(PieceAt);
    }
    // Numbers are distinct and within 1 to count, so equal sizes prove none is missing: 1 and 3 of
    // 3 give 2.
    if (count == 0 || int(pieces.size()) != count)
        return {};
    QByteArray profile;
    for (const auto &[number, piece] : pieces)
        profile += piece;
    return profile;
}
