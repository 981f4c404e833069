#include "decoders/heif_decoder.h"
#include "support/heif_files.h"
#include "support/photo_generator.h"
#include "support/pictures.h"

#include <QColorSpace>
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

using Outcome = DecodedPicture::Outcome;

const DecodeRequest Request{qint64(1024) << 20};
// HEIF and AVIF files decode alike.
const HeifDecoder Decoder(HeifDecoder::Brand::Heif);

// 3 x 2, nothing symmetric.
QImage stored(bool alpha)
{
    QImage image(3, 2, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const QRgb pixels[] = {qRgba(255, 0, 0, 255),     qRgba(0, 255, 0, 128), qRgba(0, 0, 255, 0),
                           qRgba(255, 255, 255, 255), qRgba(0, 0, 0, 64),    qRgba(10, 200, 90, 255)};
    for (int i = 0; i < 6; ++i)
        image.setPixel(i % 3, i / 3, alpha ? pixels[i] : (pixels[i] | 0xFF000000u));
    return image;
}

TEST(HeifDecoder, PrimaryImageWithItsTransformationsAndAlpha)
{
    struct Case {
        const char *name;
        heif_orientation orientation;
        QTransform shown;  // what a viewer does to the stored picture
        bool mirrored;
    };
    const Case cases[] = {
        {"upright", heif_orientation_normal, QTransform(), false},
        {"turned a quarter clockwise", heif_orientation_rotate_90_cw, QTransform().rotate(90), false},
        {"mirrored", heif_orientation_flip_horizontally, QTransform(), true},
    };
    for (const auto &[format, name] : {std::pair{heif_compression_HEVC, "HEIC"}, {heif_compression_AV1, "AVIF"}})
        for (bool alpha : {false, true})
            for (const Case &c : cases) {
                SCOPED_TRACE(std::string(name) + (alpha ? " with alpha, " : ", ") + c.name);
                const DecodedPicture decoded = Decoder.decode(heifFile(format, stored(alpha), c.orientation), Request);
                ASSERT_EQ(decoded.outcome, Outcome::Decoded);
                EXPECT_EQ(decoded.image.format(), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
                const QImage want = stored(alpha).transformed(c.shown).mirrored(c.mirrored, false);
                EXPECT_LE(largestChannelDifference(decoded.image, want), 1);  // libheif's rounding
                EXPECT_FALSE(decoded.image.colorSpace().isValid());  // untagged: nothing to convert
            }
}

TEST(HeifDecoder, KeepsAnIccProfileAsTheColourSpace)
{
    const QByteArray p3 = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    const DecodedPicture decoded =
        Decoder.decode(heifFile(heif_compression_HEVC, stored(false), heif_orientation_normal, p3), Request);
    ASSERT_EQ(decoded.outcome, Outcome::Decoded);
    EXPECT_EQ(decoded.image.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
}

// Phones write Display P3 as an nclx box, not as a profile: its primaries
// must reach the picture, or every colour comes out duller. (The HEVC
// encoder the tests have writes no colour box; AVIF's carries it.)
TEST(HeifDecoder, TakesTheNclxPrimariesAsTheColourSpace)
{
    const QColor sample = QColor::fromRgb(200, 100, 50);
    const QColor asP3 = QColorSpace(QColorSpace::DisplayP3).transformationToColorSpace(QColorSpace::SRgb).map(sample);
    const DecodedPicture decoded = Decoder.decode(
        heifFile(heif_compression_AV1, stored(false), heif_orientation_normal, {}, heif_color_primaries_SMPTE_EG_432_1),
        Request);
    ASSERT_EQ(decoded.outcome, Outcome::Decoded);
    const QColorSpace space = decoded.image.colorSpace();
    ASSERT_TRUE(space.isValid());
    const QColor shown = space.transformationToColorSpace(QColorSpace::SRgb).map(sample);
    EXPECT_NEAR(shown.red(), asP3.red(), 1);
    EXPECT_NEAR(shown.green(), asP3.green(), 1);
    EXPECT_NEAR(shown.blue(), asP3.blue(), 1);
}

// libheif allocates what the bitstream declares, whatever the ispe box
// says: the size counted is the coded one.
TEST(HeifDecoder, TakesItsSizeFromTheBitstreamNotTheIspeBox)
{
    QByteArray claimsMore = heifFile(heif_compression_HEVC, stored(false), heif_orientation_normal);
    const qsizetype ispe = claimsMore.indexOf("ispe");
    ASSERT_GT(ispe, 0);
    qToBigEndian<quint32>(40000, claimsMore.data() + ispe + 8);
    qToBigEndian<quint32>(40000, claimsMore.data() + ispe + 12);
    const DecodedPicture decoded = Decoder.decode(claimsMore, Request);
    ASSERT_EQ(decoded.outcome, Outcome::Decoded);
    EXPECT_EQ(decoded.image.size(), QSize(3, 2));
}

TEST(HeifDecoder, RefusesCutDamagedAndUnsupportedFiles)
{
    const QByteArray whole = heifFile(heif_compression_HEVC, stored(false), heif_orientation_normal);
    const QByteArray avif = heifFile(heif_compression_AV1, stored(false), heif_orientation_normal);
    // The second half of a picture's slice data zeroed: libde265 warns and
    // would leave blocks as the memory held.
    QByteArray zeroed = heifFile(heif_compression_HEVC, photoLikePicture({128, 128}, 3));
    const qsizetype mdat = zeroed.lastIndexOf("mdat");
    ASSERT_GT(mdat, 0);
    zeroed.replace(mdat + (zeroed.size() - mdat) / 2, (zeroed.size() - mdat) / 2 - 4,
                   QByteArray((zeroed.size() - mdat) / 2 - 4, '\0'));
    struct Case {
        const char *name;
        QByteArray file;
        Outcome want;
    };
    const Case cases[] = {
        {"cut inside the coded picture", whole.chopped(40), Outcome::Corrupt},
        {"zeroed slice data", zeroed, Outcome::Corrupt},
        {"cut inside the AV1 picture", avif.chopped(20), Outcome::Corrupt},
        {"only the file type box", whole.left(32), Outcome::Corrupt},
        {"no boxes after the file type", whole.left(24) + QByteArray(100, '\x55'), Outcome::Corrupt},
        // ISO 23001-17, which libheif 1.15 does not decode.
        {"an uncompressed item", QByteArray(whole).replace("hvc1", "unci"), Outcome::Unsupported},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedPicture decoded = Decoder.decode(c.file, Request);
        EXPECT_EQ(decoded.outcome, c.want);
        EXPECT_TRUE(decoded.image.isNull());
    }
}

}  // namespace

namespace {

// The 8-bit PQ sample of a light in nits, by ST 2084.
int pqCode(double nits)
{
    const double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128;
    const double c1 = 3424.0 / 4096, c2 = 2413.0 / 4096 * 32, c3 = 2392.0 / 4096 * 32;
    const double p = std::pow(nits / 10000, m1);
    return int(std::lround(std::pow((c1 + c2 * p) / (1 + c3 * p), m2) * 255));
}

// A row of pixels on top of a 64 x 64 picture, the rest of each row its
// last pixel (smaller pictures come as a cropped grid, which the encoder
// gives no colour box).
QImage topRow(const std::vector<QRgb> &row)
{
    QImage image(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, row[std::min<size_t>(size_t(x), row.size() - 1)]);
    return image;
}

// An AVIF of that row with an HDR curve (the HEVC encoder here writes no
// colour box).
QByteArray hdrRow(const std::vector<QRgb> &row, heif_transfer_characteristics curve,
                  heif_color_primaries primaries = heif_color_primaries_ITU_R_BT_709_5)
{
    HeifFile file{heif_compression_AV1, topRow(row)};
    file.curve = curve;
    file.primaries = primaries;
    return file.bytes();
}

QRgb grey(int v) { return qRgb(v, v, v); }

}  // namespace

// A PQ or HLG picture comes in sRGB: light up to the tone curve's knee
// (28 nits) kept, 100 nits being white, brighter light rolled off to white at 1000 nits,
// the reference white of either curve alike, a BT.2020 colour converted.
TEST(HeifDecoder, TonesHdrPicturesToSrgb)
{
    const std::vector<double> nits = {0, 20, 50, 100, 203, 500, 1000, 4000};
    std::vector<QRgb> row;
    for (double n : nits)
        row.push_back(grey(pqCode(n)));
    const DecodedPicture pq = Decoder.decode(hdrRow(row, heif_transfer_characteristic_ITU_R_BT_2100_0_PQ), Request);
    ASSERT_EQ(pq.outcome, Outcome::Decoded);
    EXPECT_FALSE(pq.image.colorSpace().isValid());  // sRGB already
    const auto shown = [&](int x) { return qGreen(pq.image.pixel(x, 0)); };
    EXPECT_EQ(shown(0), 0);
    EXPECT_NEAR(shown(1), 124, 3);  // 20 nits: a fifth of white's light
    for (int x = 1; x < int(nits.size()); ++x)
        EXPECT_GE(shown(x), shown(x - 1)) << nits[size_t(x)] << " nits";
    EXPECT_GT(shown(4), shown(3));
    EXPECT_LT(shown(4), 250);  // reference white below the highlights
    EXPECT_EQ(shown(6), 255);
    EXPECT_EQ(qRed(pq.image.pixel(6, 0)), 255);

    // HLG's reference white is 75 % of its signal.
    const DecodedPicture hlg =
        Decoder.decode(hdrRow({grey(0), grey(191)}, heif_transfer_characteristic_ITU_R_BT_2100_0_HLG), Request);
    ASSERT_EQ(hlg.outcome, Outcome::Decoded);
    EXPECT_EQ(qGreen(hlg.image.pixel(0, 0)), 0);
    EXPECT_NEAR(qGreen(hlg.image.pixel(1, 0)), shown(4), 8);

    // 20, 10 and 5 nits in BT.2020's primaries, below the knee: Qt's own
    // conversion of that light to sRGB.
    const DecodedPicture wide = Decoder.decode(hdrRow({qRgb(pqCode(20), pqCode(10), pqCode(5))},
                                                      heif_transfer_characteristic_ITU_R_BT_2100_0_PQ,
                                                      heif_color_primaries_ITU_R_BT_2020_2_and_2100_0),
                                               Request);
    ASSERT_EQ(wide.outcome, Outcome::Decoded);
    const QColorSpace bt2020({0.3127, 0.3290}, {0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046},
                             QColorSpace::TransferFunction::Linear);
    const QColor want = bt2020.transformationToColorSpace(QColorSpace::SRgb).map(QColor::fromRgbF(0.2f, 0.1f, 0.05f));
    const QRgb got = wide.image.pixel(0, 0);
    EXPECT_NEAR(qRed(got), want.red(), 3);
    EXPECT_NEAR(qGreen(got), want.green(), 3);
    EXPECT_NEAR(qBlue(got), want.blue(), 3);

    // Primaries left unspecified are BT.2100's.
    for (const auto curve :
         {heif_transfer_characteristic_ITU_R_BT_2100_0_PQ, heif_transfer_characteristic_ITU_R_BT_2100_0_HLG}) {
        const auto decoded = [&](heif_color_primaries primaries) {
            return Decoder.decode(hdrRow({qRgb(pqCode(20), pqCode(10), pqCode(5))}, curve, primaries), Request).image;
        };
        const QImage unspecified = decoded(heif_color_primaries_unspecified);
        ASSERT_FALSE(unspecified.isNull()) << curve;
        EXPECT_EQ(unspecified.pixel(0, 0), decoded(heif_color_primaries_ITU_R_BT_2020_2_and_2100_0).pixel(0, 0))
            << curve;
    }
}

// Deeper SDR samples are rounded to 8 bits, turned and mirrored as stored
// (libheif mirrors only 8-bit planes itself).
TEST(HeifDecoder, RoundsTenBitSamplesInEveryOrientation)
{
    const std::vector<std::array<quint16, 3>> row = {{1023, 0, 2}, {512, 100, 1000}, {3, 700, 1022}};
    const auto eight = [](quint16 v) { return (v * 255 + 511) / 1023; };
    std::vector<QRgb> rounded;
    for (const auto &[r, g, b] : row)
        rounded.push_back(qRgb(eight(r), eight(g), eight(b)));
    const QImage whole = topRow(rounded);
    HeifFile file;
    file.wideSize = whole.size();
    for (int i = 0; i < 64 * 64; ++i)
        file.wide.push_back(row[std::min<size_t>(size_t(i % 64), row.size() - 1)]);
    for (const auto &[orientation, shown] : {std::pair{heif_orientation_normal, whole},
                                             {heif_orientation_flip_horizontally, whole.mirrored(true, false)},
                                             {heif_orientation_flip_vertically, whole.mirrored(false, true)},
                                             {heif_orientation_rotate_90_cw_then_flip_horizontally,
                                              whole.transformed(QTransform().rotate(90)).mirrored(true, false)}}) {
        SCOPED_TRACE(int(orientation));
        file.orientation = orientation;
        const DecodedPicture decoded = Decoder.decode(file.bytes(), Request);
        ASSERT_EQ(decoded.outcome, Outcome::Decoded);
        EXPECT_EQ(largestChannelDifference(decoded.image, shown), 0);
    }
}

// Older encoders wrote the alpha item without an ispe box, which libheif
// then leaves unattached.
TEST(HeifDecoder, AppliesAnAlphaItemWithoutIspe)
{
    QFile file(QStringLiteral(TESSALY_TEST_DATA "/corpus/alpha_no_ispe.avif"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const DecodedPicture decoded = HeifDecoder(HeifDecoder::Brand::Avif).decode(file.readAll(), Request);
    ASSERT_EQ(decoded.outcome, Outcome::Decoded);
    ASSERT_TRUE(decoded.image.hasAlphaChannel());
    // White to black from top to bottom.
    EXPECT_GT(qAlpha(decoded.image.pixel(10, 0)), 240);
    EXPECT_LT(qAlpha(decoded.image.pixel(10, decoded.image.height() - 1)), 15);
}

// The thumbnail stands for the part asked for, at the part's size, while
// the whole is decoded; where it would not stand in, nothing is made.
TEST(HeifDecoder, TheThumbnailIsTheEarlyLook)
{
    QImage stored(64, 48, QImage::Format_RGB32);
    stored.fill(qRgb(200, 40, 40));
    for (int y = 0; y < 48; ++y)
        for (int x = 32; x < 64; ++x)
            stored.setPixel(x, y, qRgb(40, 40, 200));
    HeifFile withThumbnail{heif_compression_HEVC, stored};
    withThumbnail.thumbnail = 16;
    const QByteArray bytes = withThumbnail.bytes();
    const QRect right(40, 8, 20, 30);
    const auto part = [right](QSize size) {
        EXPECT_EQ(size, QSize(64, 48));
        return LevelPart{right};
    };
    const std::optional<DecodedPart> look = Decoder.decodePart(bytes, Request, part, PictureDecoder::Rest::Left);
    ASSERT_TRUE(look);
    ASSERT_EQ(look->picture.outcome, Outcome::Decoded);
    EXPECT_EQ(look->origin, right.topLeft());
    EXPECT_EQ(look->size, QSize(64, 48));
    ASSERT_EQ(look->picture.image.size(), right.size());
    const QRgb middle = look->picture.image.pixel(10, 15);
    EXPECT_GT(qBlue(middle), 150);
    EXPECT_LT(qRed(middle), 90);

    EXPECT_FALSE(Decoder.decodePart(bytes, Request, part, PictureDecoder::Rest::Read));
    EXPECT_FALSE(
        Decoder.decodePart(heifFile(heif_compression_HEVC, stored), Request, part, PictureDecoder::Rest::Left));
}

TEST(HeifDecoder, ACancelledDecodeGivesNoPicture)
{
    const std::atomic_bool cancelled = true;
    const DecodedPicture decoded =
        Decoder.decode(heifFile(heif_compression_HEVC, stored(false)), {Request.byteLimit, &cancelled});
    EXPECT_TRUE(decoded.image.isNull());
}
