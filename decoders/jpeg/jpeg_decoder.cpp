#include "decoders/jpeg/jpeg_decoder.h"

#include "base/header_limit.h"
#include "base/image_memory.h"
#include "decoders/exif_orientation.h"
#include "decoders/jpeg/cmyk_to_rgb.h"
#include "decoders/jpeg/jpeg_colour_profile.h"
#include "decoders/jpeg/jpeg_segments.h"

#include <QColorSpace>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

// jpeglib.h needs FILE from <cstdio> first; jerror.h, after it, names the messages.
#include <jpeglib.h>

#include <jerror.h>

// libjpeg leaves a failing call by longjmp. Only the two functions that call
// setjmp can be jumped over, so they hold no C++ object with a destructor;
// everything that owns memory lives in their callers.

namespace {

// Rows decoded at a time: a few MCU rows of a turned picture are gathered
// before they are spread over the output's columns.
constexpr int BandRows = 16;

// More scans than any encoder writes (a few dozen at most): a file with
// more is made to keep the decoder busy, each scan passing over the blocks
// of its components again.
constexpr int MaxScans = 100;

// The most blocks all the scans together may pass over, a block counted once
// for each scan that codes its component. A progressive photo of 100
// megapixels takes at most some 10 scans over 1.5 million blocks of each of
// 3 components, 45 million; the largest whose coefficients fit the memory
// limit, in libjpeg's usual 10 scans, under 40 million. Even a block without
// data costs the decoder up to 27 ns a scan (arithmetic-coded DC), so a file
// at the budget costs at most 3 s, as much as a real photo that size.
constexpr qint64 MaxScanBlocks = 100'000'000;

struct ErrorManager {
    jpeg_error_mgr pub;  // first: libjpeg hands back a pointer to it
    std::jmp_buf jump;
    int dataLost;  // warnings that mean part of the picture is missing
    bool outOfMemory;  // libjpeg would have needed more than it was allowed
    bool endMeansLoss;  // the end of the data cuts a scan short, not just the end marker
    int scans;  // the scans the markers announce
    jpeg_progress_mgr progress;
    const std::atomic_bool *cancelled;  // may be null
};

[[noreturn]] void leave(j_common_ptr info)
{
    auto *errors = reinterpret_cast<ErrorManager *>(info->err);
    errors->outOfMemory = info->err->msg_code == JERR_OUT_OF_MEMORY || info->err->msg_code == JERR_NO_BACKING_STORE;
    std::longjmp(errors->jump, 1);
}

// Called between the pieces of input a file of several scans is read in,
// and before each call for rows. Lost data ends the decode at once, as a
// cancel does: the file is refused anyway. So does a scan the markers did
// not announce, which the budget did not count.
void watchProgress(j_common_ptr info)
{
    const auto *errors = reinterpret_cast<ErrorManager *>(info->err);
    if (errors->dataLost > 0 || reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > errors->scans ||
        (errors->cancelled && errors->cancelled->load(std::memory_order_relaxed)))
        leave(info);
}

// The blocks of a component that libjpeg keeps and decodes: a block for every
// 8 x 8 pixels, padded to whole MCUs.
qint64 paddedBlocks(const jpeg_component_info &component)
{
    const auto padded = [](qint64 blocks, int factor) { return (blocks + factor - 1) / factor * factor; };
    return padded(component.width_in_blocks, component.h_samp_factor) *
           padded(component.height_in_blocks, component.v_samp_factor);
}

// Whether the file's scans, as its markers announce them, stay within
// MaxScans and MaxScanBlocks; counts them into scans.
bool scansWithinBudget(const jpeg_decompress_struct &info, QByteArrayView bytes, int &scans)
{
    const std::vector<QByteArrayView> headers = JpegSegments::scanHeaders(bytes, MaxScans + 1);
    scans = int(headers.size());
    if (scans > MaxScans)
        return false;
    qint64 blocks = 0;
    for (const QByteArrayView header : headers) {
        const int count = header.isEmpty() ? 0 : uchar(header[0]);
        for (int i = 0; i < count && 1 + 2 * i < header.size(); ++i)
            for (int c = 0; c < info.num_components; ++c)
                if (info.comp_info[c].component_id == uchar(header[1 + 2 * i]))
                    blocks += paddedBlocks(info.comp_info[c]);
    }
    return blocks <= MaxScanBlocks;
}

// What libjpeg allocates beyond the picture for a file of several scans
// (progressive ones): the coefficients of the whole picture, a block of 64
// of each component.
qint64 coefficientBytes(jpeg_decompress_struct &info)
{
    if (!jpeg_has_multiple_scans(&info))
        return 0;
    qint64 total = 0;
    for (int c = 0; c < info.num_components; ++c)
        total += paddedBlocks(info.comp_info[c]) * qint64(sizeof(JBLOCK));
    return total;
}

// libjpeg fills what a cut or damaged scan lacks with grey or with the last
// good data and only warns. Those warnings make the file unreadable; others
// (extra bytes before a marker, an odd JFIF version) leave it whole. The end
// of the data alone says nothing of a single Huffman-coded scan, which also
// warns of the marker it hit when it still needed bits. An arithmetic-coded
// scan may end in a marker where its last bytes would be zeros, so only the
// end of the data tells it was cut; and a file of several scans without its
// end marker cannot be told from one cut between two scans.
void noteMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return;  // trace messages
    auto *errors = reinterpret_cast<ErrorManager *>(info->err);
    switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
        if (errors->endMeansLoss)
            ++errors->dataLost;
        break;
    case JWRN_HIT_MARKER:
    case JWRN_MUST_RESYNC:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE: ++errors->dataLost; break;
    default: break;
    }
}

// Where the decoded rows go. The stored picture is width x height; mirror,
// flip and turn (a quarter clockwise, after the other two) make it upright.
struct Target {
    uchar *bits;
    qsizetype bytesPerLine;
    int width;
    int height;
    int pixelBytes;  // 4 (RGB32, or CMYK until converted) or 1 (grey)
    bool mirror;
    bool flip;
    bool turn;
    uchar *band;  // BandRows rows of width pixels, for a turned picture
};

uchar *rowFor(const Target &t, int storedRow, int bandRow)
{
    if (t.turn)
        return t.band + qsizetype(bandRow) * t.width * t.pixelBytes;
    const int row = t.flip ? t.height - 1 - storedRow : storedRow;
    return t.bits + row * t.bytesPerLine;
}

// A band of stored rows into the columns of the turned output: stored row y
// becomes column height-1-y, stored column x becomes row x.
template <typename Pixel>
void spreadTurned(const Target &t, int firstRow, int count)
{
    for (int x = 0; x < t.width; ++x) {
        const int outRow = t.mirror ? t.width - 1 - x : x;
        auto *out = reinterpret_cast<Pixel *>(t.bits + outRow * t.bytesPerLine);
        for (int j = 0; j < count; ++j) {
            const int stored = firstRow + j;
            const int upright = t.flip ? t.height - 1 - stored : stored;
            out[t.height - 1 - upright] =
                reinterpret_cast<const Pixel *>(t.band + qsizetype(j) * t.width * t.pixelBytes)[x];
        }
    }
}

template <typename Pixel>
void mirrorRow(uchar *row, int width)
{
    auto *pixels = reinterpret_cast<Pixel *>(row);
    std::reverse(pixels, pixels + width);
}

// Finishes rows that libjpeg has just written where rowFor() pointed.
void place(const Target &t, uchar *const *rows, int firstRow, int count)
{
    if (t.mirror && !t.turn)
        for (int j = 0; j < count; ++j)
            t.pixelBytes == 4 ? mirrorRow<quint32>(rows[j], t.width) : mirrorRow<uchar>(rows[j], t.width);
    if (t.turn)
        t.pixelBytes == 4 ? spreadTurned<quint32>(t, firstRow, count) : spreadTurned<uchar>(t, firstRow, count);
}

bool readHeader(jpeg_decompress_struct *info, ErrorManager *errors, QByteArrayView bytes)
{
    if (setjmp(errors->jump))
        return false;
    jpeg_create_decompress(info);
    info->progress = &errors->progress;  // after the create, which clears it
    jpeg_mem_src(info, reinterpret_cast<const unsigned char *>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(info, TRUE);
    switch (info->jpeg_color_space) {
    case JCS_GRAYSCALE: info->out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK:
    case JCS_YCCK: info->out_color_space = JCS_CMYK; break;
    default:
        // RGB32's bytes in memory: blue, green, red, then 0xff.
        info->out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
        break;
    }
    jpeg_calc_output_dimensions(info);
    return true;
}

// The output reduced 2^level times each way by the IDCT itself: each
// block's coefficients are transformed straight to 8 / 2^level pixels a
// side, ceil(size / 2^level) pixels in all.
bool scaleTo(jpeg_decompress_struct *info, ErrorManager *errors, int level)
{
    if (setjmp(errors->jump))
        return false;
    info->scale_num = 1;
    info->scale_denom = 1u << level;
    jpeg_calc_output_dimensions(info);
    return true;
}

// Rows first to first + count - 1 of the output into rows; false when
// libjpeg gives none (a suspending source never comes back here).
bool readRows(jpeg_decompress_struct *info, JSAMPROW *rows, int count)
{
    for (int done = 0; done < count;) {
        const JDIMENSION got = jpeg_read_scanlines(info, rows + done, JDIMENSION(count - done));
        if (got == 0)
            return false;
        done += static_cast<int>(got);
    }
    return true;
}

// Skipped rows are still entropy-decoded, so a damaged scan warns as if
// they had been read.
bool skipRows(jpeg_decompress_struct *info, int count)
{
    while (count > 0) {
        const JDIMENSION skipped = jpeg_skip_scanlines(info, JDIMENSION(count));
        if (skipped == 0)
            return false;
        count -= static_cast<int>(skipped);
    }
    return true;
}

int mcuWidth(const jpeg_decompress_struct *info) { return DCTSIZE * info->max_h_samp_factor; }

// Where a part is cut from the stored picture. libjpeg-turbo decodes the
// columns asked for from the MCU they start in, upsampling them as if the
// edges of the columns were the picture's, and the rows after a skip as in
// the whole picture.
struct Cut {
    QRect stored;  // the part, stored pixels
    uchar *scratch;  // BandRows rows of the decoded width, when columns are cut
    bool readRest;
};

bool readPixels(jpeg_decompress_struct *info, ErrorManager *errors, const Target *target, const Cut *cut,
                ImageMemory::Prefault *prefault)
{
    if (setjmp(errors->jump))
        return false;
    jpeg_start_decompress(info);
    const QRect &part = cut->stored;
    // A column more on the left, which libjpeg takes back to the MCU it
    // starts in, and an MCU more on the right: the upsampling of the edge
    // columns asked for reads the colour samples beside them, as in the
    // whole picture.
    JDIMENSION left = JDIMENSION(std::max(0, part.left() - 1));
    JDIMENSION width = std::min(info->output_width - left, JDIMENSION(part.right() + 1 + mcuWidth(info)) - left);
    if (width < info->output_width)
        jpeg_crop_scanline(info, &left, &width);
    // Whole rows go straight to the picture; others through the scratch rows.
    const bool direct = part.width() == int(info->output_width);
    if (!skipRows(info, part.top()))
        return false;
    while (int(info->output_scanline) <= part.bottom()) {
        const int first = static_cast<int>(info->output_scanline);
        const int count = std::min(BandRows, part.bottom() + 1 - first);
        JSAMPROW rows[BandRows];
        JSAMPROW placed[BandRows];
        for (int j = 0; j < count; ++j) {
            placed[j] = rowFor(*target, first + j - part.top(), j);
            rows[j] = direct ? placed[j] : cut->scratch + qsizetype(j) * width * target->pixelBytes;
        }
        if (!readRows(info, rows, count))
            return false;
        if (!direct)
            for (int j = 0; j < count; ++j)
                std::memcpy(placed[j], rows[j] + qsizetype(part.left() - int(left)) * target->pixelBytes,
                            size_t(target->width) * target->pixelBytes);
        place(*target, placed, first - part.top(), count);
        // What libjpeg makes up for lost data would fill the rest of the
        // picture, which is refused anyway.
        if (errors->dataLost > 0)
            return false;
        prefault->filled(first + count - part.top());
    }
    if (!cut->readRest) {
        jpeg_abort_decompress(info);
        return true;
    }
    // A skip to the very end would stop reading the data; the last row is
    // decoded instead, so that a cut or damage after the part is seen.
    const int rest = int(info->output_height - info->output_scanline);
    if (rest > 1 && !skipRows(info, rest - 1))
        return false;
    JSAMPROW last = cut->scratch;
    if (rest > 0 && !readRows(info, &last, 1))
        return false;
    jpeg_finish_decompress(info);
    return true;
}

// The stored pixels of an upright part: the inverse of mirror, flip and a
// quarter turn clockwise after them.
QRect storedPart(const QRect &upright, QSize stored, bool mirror, bool flip, bool turn)
{
    const auto span = [](int first, int last, int size, bool reverse) {
        return reverse ? std::pair(size - 1 - last, size - 1 - first) : std::pair(first, last);
    };
    const int w = stored.width(), h = stored.height();
    if (!turn) {
        const auto [x0, x1] = span(upright.left(), upright.right(), w, mirror);
        const auto [y0, y1] = span(upright.top(), upright.bottom(), h, flip);
        return QRect(QPoint(x0, y0), QPoint(x1, y1));
    }
    // Upright column c is stored row h-1-c (c when flipped), upright row r
    // stored column r (w-1-r when mirrored).
    const auto [y0, y1] = span(upright.left(), upright.right(), h, !flip);
    const auto [x0, x1] = span(upright.top(), upright.bottom(), w, mirror);
    return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

using Outcome = DecodedPicture::Outcome;

DecodedPart refused(Outcome outcome) { return {{{}, outcome}, {}, {}}; }

// The part of level of a picture of uprightSize, given in picture pixels:
// the level pixels that cover it; a pixel of the corner when none does.
QRect levelPart(const QRect &asked, QSize uprightSize, int level)
{
    const QRect part = asked & QRect(QPoint(0, 0), uprightSize);
    if (part.isEmpty())
        return QRect(0, 0, 1, 1);
    return QRect(QPoint(part.left() >> level, part.top() >> level),
                 QPoint(part.right() >> level, part.bottom() >> level));
}

DecodedPart decodeWith(jpeg_decompress_struct &info, ErrorManager &errors, QByteArrayView bytes,
                       QImageIOHandler::Transformations upright, const DecodeRequest &request,
                       const PictureDecoder::PartFor *partFor, PictureDecoder::Rest rest)
{
    if (!readHeader(&info, &errors, bytes)) {
        const int why = errors.pub.msg_code;
        const Outcome outcome = why == JERR_BAD_PRECISION || why == JERR_SOF_UNSUPPORTED ? Outcome::Unsupported
                                : why == JERR_IMAGE_TOO_BIG                              ? Outcome::TooLarge
                                                                                         : Outcome::Corrupt;
        return refused(outcome);
    }
    if (!scansWithinBudget(info, bytes, errors.scans))
        return refused(Outcome::Corrupt);
    const bool multipleScans = jpeg_has_multiple_scans(&info);
    errors.endMeansLoss = multipleScans || info.arith_code;
    if (!headerLimit::fits(int(info.output_width), int(info.output_height)))
        return refused(Outcome::TooLarge);
    const bool turn = upright.testFlag(QImageIOHandler::TransformationRotate90);
    const bool mirror = upright.testFlag(QImageIOHandler::TransformationMirror);
    const bool flip = upright.testFlag(QImageIOHandler::TransformationFlip);
    const auto uprightOf = [turn](QSize stored) { return turn ? stored.transposed() : stored; };
    const QSize uprightSize = uprightOf(QSize(int(info.output_width), int(info.output_height)));
    const LevelPart asked =
        partFor ? (*partFor)(uprightSize) : LevelPart{QRect(QPoint(0, 0), uprightSize), request.level};
    const int level = std::clamp(asked.level, 0, JpegDecoder::ReducedLevels);
    if (level > 0 && !scaleTo(&info, &errors, level))
        return refused(Outcome::Corrupt);
    const int width = static_cast<int>(info.output_width);
    const int height = static_cast<int>(info.output_height);
    const QSize levelSize = uprightOf(QSize(width, height));
    const QRect part = levelPart(asked.part, uprightSize, level);
    // A look at the part alone is worth nothing when it costs as much as the
    // whole decode: the whole picture at full size, or with several scans.
    if (rest == PictureDecoder::Rest::Left && (multipleScans || (level == 0 && part.size() == levelSize)))
        return {{{}, Outcome::Decoded}, part.topLeft(), uprightSize, level};
    const QRect stored = storedPart(part, QSize(width, height), mirror, flip, turn);
    const qint64 pictureBytes = qint64(stored.width()) * stored.height() * 4;
    if (pictureBytes + coefficientBytes(info) > request.byteLimit)
        return refused(Outcome::TooLarge);
    // libjpeg's own memory counts within the same limit; what it would need
    // beyond is refused rather than taken.
    info.mem->max_memory_to_use = static_cast<long>(request.byteLimit - pictureBytes);

    const bool grey = info.out_color_space == JCS_GRAYSCALE;
    QImage image = ImageMemory::allocate(part.size(), grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (image.isNull())
        return refused(Outcome::TooLarge);  // the allocation failed
    const int pixelBytes = grey ? 1 : 4;
    std::vector<uchar> band(turn ? size_t(BandRows) * stored.width() * pixelBytes : 0);
    const Target target{image.bits(), image.bytesPerLine(), stored.width(), stored.height(), pixelBytes, mirror, flip,
                        turn,         band.data()};
    // The decoded width grows by an MCU to the right, and to the left by up
    // to one, where libjpeg starts its columns before the one asked for.
    const int scratchWidth = std::min(width, stored.width() + 2 * mcuWidth(&info));
    std::vector<uchar> scratch(size_t(BandRows) * scratchWidth * pixelBytes);
    const Cut cut{stored, scratch.data(), rest == PictureDecoder::Rest::Read};
    bool read = false;
    {
        using Order = ImageMemory::Prefault::Order;
        ImageMemory::Prefault prefault(image, turn ? Order::Scattered : flip ? Order::BottomUp : Order::TopDown);
        read = readPixels(&info, &errors, &target, &cut, &prefault);
    }
    if (!read || errors.dataLost > 0)
        return refused(errors.outOfMemory ? Outcome::TooLarge : Outcome::Corrupt);
    return {{std::move(image), Outcome::Decoded}, part.topLeft(), uprightSize, level};
}

// A decompressor that reports through errors; destroy it when done.
void prepare(jpeg_decompress_struct &info, ErrorManager &errors)
{
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = leave;
    errors.pub.emit_message = noteMessage;
    errors.progress.progress_monitor = watchProgress;
}

DecodedPart decodeWithErrors(const QByteArray &bytes, const DecodeRequest &request,
                             const PictureDecoder::PartFor *partFor, PictureDecoder::Rest rest)
{
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    prepare(info, errors);
    errors.cancelled = request.cancelled;
    DecodedPart result = decodeWith(info, errors, bytes, ExifOrientation::read(bytes), request, partFor, rest);
    QImage &image = result.picture.image;
    const QByteArray profile = image.isNull() ? QByteArray() : JpegColourProfile::read(bytes);
    // CMYK is converted to sRGB here: Qt has no colour space for a CMYK profile.
    if (!image.isNull() && info.out_color_space == JCS_CMYK)
        CmykToRgb(profile).convert(image);
    else if (!profile.isEmpty())
        image.setColorSpace(QColorSpace::fromIccProfile(profile));
    jpeg_destroy_decompress(&info);
    return result;
}

}  // namespace

bool JpegDecoder::recognises(QByteArrayView head) const { return head.startsWith("\xFF\xD8\xFF"); }

int JpegDecoder::reducedLevels(QByteArrayView bytes) const
{
    return JpegSegments::scanHeaders(bytes, 2).size() > 1 ? 0 : ReducedLevels;
}

DecodedPicture JpegDecoder::decode(const QByteArray &bytes, const DecodeRequest &request) const
{
    return decodeWithErrors(bytes, request, nullptr, Rest::Read).picture;
}

std::optional<DecodedPart> JpegDecoder::decodePart(const QByteArray &bytes, const DecodeRequest &request,
                                                   const PartFor &partFor, Rest rest) const
{
    return decodeWithErrors(bytes, request, &partFor, rest);
}
