#include "decoders/jpeg/jpeg_decoder.h"

#include "support/photo_generator.h"

#include <QtEndian>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

// jpeglib.h needs FILE from <cstdio> first.
#include <jpeglib.h>

namespace {

using Outcome = DecodedPicture::Outcome;

constexpr qint64 Limit = qint64(1024) << 20;

// How a test file is written by libjpeg itself.
struct Coding {
    bool progressive = false;
    bool arithmetic = false;
    unsigned restartRows = 0;  // a restart marker every so many MCU rows
};

// RGB32 pictures are written as colour (their bytes taken as blue, green,
// red and a pad, as on a little-endian machine), Grayscale8 ones as grey.
QByteArray written(const QImage &picture, const Coding &coding)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    const bool grey = picture.format() == QImage::Format_Grayscale8;
    info.image_width = JDIMENSION(picture.width());
    info.image_height = JDIMENSION(picture.height());
    info.input_components = grey ? 1 : 4;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    info.arith_code = coding.arithmetic;
    info.restart_in_rows = int(coding.restartRows);
    if (coding.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        auto *row = const_cast<JSAMPROW>(picture.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray bytes(reinterpret_cast<const char *>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

// The first scan given again and again, after itself, until the file has
// scans of them: libjpeg only warns of the progression, and each scan may
// cost a pass over the whole picture.
QByteArray withScans(const QByteArray &jpeg, int scans)
{
    const qsizetype sos = jpeg.indexOf("\xFF\xDA");
    qsizetype end = sos + 2;
    while (!(jpeg[end] == '\xFF' && jpeg[end + 1] != 0 && (uchar(jpeg[end + 1]) & 0xF8) != 0xD0))
        ++end;
    const QByteArray scan = jpeg.mid(sos, end - sos);
    const int present = int(jpeg.count("\xFF\xDA"));
    return jpeg.left(end) + scan.repeated(scans - present) + jpeg.mid(end);
}

// The frame header made to claim width x height; the scans' data then runs
// out at once, which arithmetic coding allows (the rest is zeros).
QByteArray claiming(QByteArray jpeg, int width, int height)
{
    const qsizetype frame = jpeg.indexOf("\xFF\xCA");  // progressive, arithmetic-coded
    EXPECT_GT(frame, 0);
    qToBigEndian<quint16>(quint16(height), jpeg.data() + frame + 5);
    qToBigEndian<quint16>(quint16(width), jpeg.data() + frame + 7);
    return jpeg;
}

// What the decoder makes of a file, whole and as a part with the rest read
// or left: a refusal must hold for all three, before the work is done.
struct Outcomes {
    Outcome whole;
    Outcome partRead;
    Outcome partLeft;
};

Outcomes outcomesOf(const QByteArray &bytes)
{
    const JpegDecoder decoder;
    const auto corner = [](QSize) { return QRect(0, 0, 8, 8); };
    return {decoder.decode(bytes, {Limit, nullptr}).outcome,
            decoder.decodePart(bytes, {Limit, nullptr}, corner, PictureDecoder::Rest::Read)->picture.outcome,
            decoder.decodePart(bytes, {Limit, nullptr}, corner, PictureDecoder::Rest::Left)->picture.outcome};
}

void expectRefusedEverywhere(const QByteArray &bytes)
{
    const Outcomes outcomes = outcomesOf(bytes);
    EXPECT_EQ(outcomes.whole, Outcome::Corrupt);
    EXPECT_EQ(outcomes.partRead, Outcome::Corrupt);
    EXPECT_EQ(outcomes.partLeft, Outcome::Corrupt);
}

// The scans are counted from the markers, over the entropy-coded data with
// its stuffed bytes and restart markers, before anything is decoded: up to
// a hundred open.
TEST(JpegDecoder, FilesOfMoreThanAHundredScansAreRefused)
{
    const QImage photo = photoLikePicture({40, 24}, 4);
    const Coding codings[] = {{true, false, 0}, {true, true, 0}, {true, false, 1}, {true, true, 1}};
    for (const Coding &coding : codings) {
        SCOPED_TRACE(testing::Message() << "progressive " << coding.progressive << ", arithmetic " << coding.arithmetic
                                        << ", restarts " << coding.restartRows);
        const QByteArray jpeg = written(photo, coding);
        EXPECT_EQ(outcomesOf(withScans(jpeg, 100)).whole, Outcome::Decoded);
        expectRefusedEverywhere(withScans(jpeg, 101));
    }
}

// Each scan counts the blocks of the components it codes; a picture large
// enough and few enough scans stay under the count but over the work.
TEST(JpegDecoder, ScansOverMoreBlocksThanAnyPhotoNeedsAreRefused)
{
    const Coding progressive{true, true, 0};
    // Grey: 13000 x 13000 is 2.64 million blocks, 38 scans over 100 million.
    const QByteArray grey =
        withScans(written(photoLikePicture({16, 16}, 5).convertToFormat(QImage::Format_Grayscale8), progressive), 38);
    EXPECT_EQ(outcomesOf(grey).whole, Outcome::Decoded);
    expectRefusedEverywhere(claiming(grey, 13000, 13000));
    // Colour, chroma at half the resolution, 8000 x 8000: the first scan
    // codes the three components, 1.5 million blocks, a million of them the
    // luma's. With it repeated to 72 scans, 101 million blocks, 68 million
    // of them the luma's.
    const QByteArray colour = withScans(written(photoLikePicture({16, 16}, 6), progressive), 72);
    EXPECT_EQ(outcomesOf(colour).whole, Outcome::Decoded);
    expectRefusedEverywhere(claiming(colour, 8000, 8000));
}

// A cut file is refused, whole or as a part with the rest read. A single
// Huffman-coded scan lacking only the end marker is whole; the arithmetic
// decoder reads zeros past the end of its data, so there a missing end
// cannot be told from a cut.
TEST(JpegDecoder, CutFilesAreRefusedWhateverTheirCoding)
{
    const QImage photo = photoLikePicture({64, 48}, 7);
    struct Case {
        Coding coding;
        Outcome withoutEnd;
    };
    const Case cases[] = {
        {{false, false, 0}, Outcome::Decoded},
        {{true, false, 0}, Outcome::Corrupt},
        {{false, true, 0}, Outcome::Corrupt},
        {{true, true, 0}, Outcome::Corrupt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "progressive " << c.coding.progressive << ", arithmetic "
                                        << c.coding.arithmetic);
        const QByteArray jpeg = written(photo, c.coding);
        ASSERT_EQ(outcomesOf(jpeg).whole, Outcome::Decoded);
        for (const qsizetype cut : {jpeg.size() / 2, jpeg.size() * 9 / 10}) {
            const Outcomes outcomes = outcomesOf(jpeg.left(cut));
            EXPECT_EQ(outcomes.whole, Outcome::Corrupt) << cut;
            EXPECT_EQ(outcomes.partRead, Outcome::Corrupt) << cut;
        }
        EXPECT_EQ(outcomesOf(jpeg.chopped(2)).whole, c.withoutEnd);
    }
}

}  // namespace
