#include "decoders/heif_decoder.h"
#include "support/heif_files.h"
#include "support/pictures.h"

#include <QColorSpace>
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

TEST(HeifDecoder, RefusesCutAndDamagedFiles)
{
    const QByteArray whole = heifFile(heif_compression_HEVC, stored(false), heif_orientation_normal);
    const QByteArray avif = heifFile(heif_compression_AV1, stored(false), heif_orientation_normal);
    struct Case {
        const char *name;
        QByteArray file;
        Outcome want;
    };
    const Case cases[] = {
        {"cut inside the coded picture", whole.chopped(40), Outcome::Corrupt},
        {"cut inside the AV1 picture", avif.chopped(20), Outcome::Corrupt},
        {"only the file type box", whole.left(32), Outcome::Corrupt},
        {"no boxes after the file type", whole.left(24) + QByteArray(100, '\x55'), Outcome::Corrupt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedPicture decoded = Decoder.decode(c.file, Request);
        EXPECT_EQ(decoded.outcome, c.want);
        EXPECT_TRUE(decoded.image.isNull());
    }
}

}  // namespace
