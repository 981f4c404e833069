#include "decoders/jpeg/jpeg_decoder.h"
#include "decoders/picture_loader.h"

#include "support/jpeg_files.h"
#include "support/photo_generator.h"
#include "support/pictures.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {

using Outcome = DecodedPicture::Outcome;

constexpr qint64 Limit = qint64(1024) << 20;

// A CMYK file's samples as libjpeg decodes them, in an RGBA8888 picture
// whose bytes are C, M, Y, K.
QImage cmykSamples(const QByteArray &jpeg)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(jpeg.constData()), (unsigned long)(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&info);
    QImage samples(int(info.output_width), int(info.output_height), QImage::Format_RGBA8888);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = samples.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return samples;
}

// Samples stored as Adobe's writers store them (255 no ink) taken to sRGB
// by lcms2 through profile, as an image editor converts.
QImage convertedByLcms(const QImage &samples, const QByteArray &profile)
{
    cmsHPROFILE cmyk = cmsOpenProfileFromMem(profile.constData(), cmsUInt32Number(profile.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(cmyk, TYPE_CMYK_8_REV, srgb, TYPE_BGRA_8, INTENT_RELATIVE_COLORIMETRIC,
                                                 cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE);
    QImage out(samples.size(), QImage::Format_RGB32);
    out.fill(Qt::white);  // the alpha lcms2 leaves alone
    for (int y = 0; y < out.height(); ++y)
        cmsDoTransform(transform, samples.constScanLine(y), out.scanLine(y), cmsUInt32Number(out.width()));
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(cmyk);
    return out;
}

QImage inverted(const QImage &samples)
{
    QImage out(samples.size(), QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const uchar *p = samples.constScanLine(y) + 4 * x;
            out.setPixel(x, y, qRgb(p[3] * p[0] / 255, p[3] * p[1] / 255, p[3] * p[2] / 255));
        }
    return out;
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

// What the decoder makes of a file at a level, whole and as a part with the
// rest read or left: a refusal must hold for all three, before the work is
// done.
struct Outcomes {
    Outcome whole;
    Outcome partRead;
    Outcome partLeft;
};

Outcomes outcomesOf(const QByteArray &bytes, int level = 0)
{
    const JpegDecoder decoder;
    const auto corner = [level](QSize) { return LevelPart{QRect(0, 0, 8, 8), level}; };
    return {decoder.decode(bytes, {Limit, nullptr, level}).outcome,
            decoder.decodePart(bytes, {Limit, nullptr}, corner, PictureDecoder::Rest::Read)->picture.outcome,
            decoder.decodePart(bytes, {Limit, nullptr}, corner, PictureDecoder::Rest::Left)->picture.outcome};
}

void expectRefusedEverywhere(const QByteArray &bytes)
{
    for (int level = 0; level <= JpegDecoder::ReducedLevels; ++level) {
        const Outcomes outcomes = outcomesOf(bytes, level);
        EXPECT_EQ(outcomes.whole, Outcome::Corrupt) << "level " << level;
        EXPECT_EQ(outcomes.partRead, Outcome::Corrupt) << "level " << level;
        EXPECT_EQ(outcomes.partLeft, Outcome::Corrupt) << "level " << level;
    }
}

// The scans are counted from the markers, over the entropy-coded data with
// its stuffed bytes and restart markers, before anything is decoded: up to
// a hundred open.
TEST(JpegDecoder, FilesOfMoreThanAHundredScansAreRefused)
{
    const QImage photo = photoLikePicture({40, 24}, 4);
    const JpegCoding codings[] = {{.progressive = true},
                                  {.progressive = true, .arithmetic = true},
                                  {.progressive = true, .restartRows = 1},
                                  {.progressive = true, .arithmetic = true, .restartRows = 1}};
    for (const JpegCoding &coding : codings) {
        SCOPED_TRACE(testing::Message() << "progressive " << coding.progressive << ", arithmetic " << coding.arithmetic
                                        << ", restarts " << coding.restartRows);
        const QByteArray jpeg = jpegFile(photo, coding);
        EXPECT_EQ(outcomesOf(withScans(jpeg, 100)).whole, Outcome::Decoded);
        expectRefusedEverywhere(withScans(jpeg, 101));
    }
}

// Each scan counts the blocks of the components it codes; a picture large
// enough and few enough scans stay under the count but over the work.
TEST(JpegDecoder, ScansOverMoreBlocksThanAnyPhotoNeedsAreRefused)
{
    const JpegCoding progressive{.progressive = true, .arithmetic = true};
    // Grey: 13000 x 13000 is 2.64 million blocks, 38 scans over 100 million.
    const QByteArray grey =
        withScans(jpegFile(photoLikePicture({16, 16}, 5).convertToFormat(QImage::Format_Grayscale8), progressive), 38);
    EXPECT_EQ(outcomesOf(grey).whole, Outcome::Decoded);
    expectRefusedEverywhere(claiming(grey, 13000, 13000));
    // Colour, chroma at half the resolution, 8000 x 8000: the first scan
    // codes the three components, 1.5 million blocks, a million of them the
    // luma's. With it repeated to 72 scans, 101 million blocks, 68 million
    // of them the luma's.
    const QByteArray colour = withScans(jpegFile(photoLikePicture({16, 16}, 6), progressive), 72);
    EXPECT_EQ(outcomesOf(colour).whole, Outcome::Decoded);
    expectRefusedEverywhere(claiming(colour, 8000, 8000));
}

// A cut file is refused, whole or as a part with the rest read, at every
// level: the reduced decodes read every scan too. A single
// Huffman-coded scan lacking only the end marker is whole; the arithmetic
// decoder reads zeros past the end of its data, so there a missing end
// cannot be told from a cut.
TEST(JpegDecoder, CutFilesAreRefusedWhateverTheirCoding)
{
    const QImage photo = photoLikePicture({64, 48}, 7);
    struct Case {
        JpegCoding coding;
        Outcome withoutEnd;
    };
    const Case cases[] = {
        {{}, Outcome::Decoded},
        {{.progressive = true}, Outcome::Corrupt},
        {{.arithmetic = true}, Outcome::Corrupt},
        {{.progressive = true, .arithmetic = true}, Outcome::Corrupt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "progressive " << c.coding.progressive << ", arithmetic "
                                        << c.coding.arithmetic);
        const QByteArray jpeg = jpegFile(photo, c.coding);
        ASSERT_EQ(outcomesOf(jpeg).whole, Outcome::Decoded);
        for (const qsizetype cut : {jpeg.size() / 2, jpeg.size() * 9 / 10})
            for (int level = 0; level <= JpegDecoder::ReducedLevels; ++level) {
                const Outcomes outcomes = outcomesOf(jpeg.left(cut), level);
                EXPECT_EQ(outcomes.whole, Outcome::Corrupt) << cut << ", level " << level;
                EXPECT_EQ(outcomes.partRead, Outcome::Corrupt) << cut << ", level " << level;
            }
        EXPECT_EQ(outcomesOf(jpeg.chopped(2)).whole, c.withoutEnd);
    }
}

// CMYK and YCCK files are converted through their CMYK profile as lcms2
// converts them; without one, or with a profile that is not CMYK, the inks
// are inverted plainly. The picture comes in sRGB, converted no further.
TEST(JpegDecoder, CmykIsConvertedThroughItsProfile)
{
    QImage inks(64, 48, QImage::Format_RGBA8888);
    for (int y = 0; y < inks.height(); ++y)
        for (int x = 0; x < inks.width(); ++x) {
            uchar *p = inks.scanLine(y) + 4 * x;
            p[0] = uchar(x * 4), p[1] = uchar(y * 5), p[2] = uchar(255 - x * 2), p[3] = uchar(255 - (x ^ y) * 2);
        }
    const QByteArray cmyk = madeCmykProfile();
    const QByteArray srgb = iccBytes(cmsCreate_sRGBProfile());
    struct Case {
        J_COLOR_SPACE stored;
        const QByteArray &profile;
        bool throughProfile;
    };
    const QByteArray none;
    const Case cases[] = {{JCS_CMYK, cmyk, true},
                          {JCS_YCCK, cmyk, true},
                          {JCS_CMYK, none, false},
                          {JCS_YCCK, none, false},
                          {JCS_CMYK, srgb, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.stored == JCS_CMYK ? "CMYK" : "YCCK") << ", profile of "
                                        << c.profile.size() << " bytes");
        const QByteArray jpeg = jpegFile(inks, {.stored = c.stored}, c.profile);
        const QImage samples = cmykSamples(jpeg);
        const QImage expected = c.throughProfile ? convertedByLcms(samples, c.profile) : inverted(samples);
        const PictureLoadResult loaded = PictureLoader::decode(jpeg, QStringLiteral("cmyk"));
        ASSERT_TRUE(loaded.ok());
        EXPECT_EQ(loaded.image.format(), QImage::Format_RGB32);
        EXPECT_EQ(largestChannelDifference(loaded.image, expected), 0);
        if (c.throughProfile) {
            EXPECT_GT(largestChannelDifference(inverted(samples), expected), 20);  // the profile mattered
        }
        const QRect asked(5, 3, 40, 20);
        const PictureLevelsResult part =
            PictureLoader::decodePart(jpeg, QStringLiteral("part"), [&](QSize) { return LevelPart{asked}; });
        EXPECT_EQ(part.picture.picture(), loaded.image.copy(asked));
    }
}

}  // namespace
