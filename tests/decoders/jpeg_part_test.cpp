/*
 * Decodes generated JPEGs twice with the same decoder, whole and as a part, and requires identical
 * pixels. The whole picture at the same level is the reference, so what is tested is agreement
 * between the two paths, not fidelity to the source photo. Codings, orientations, levels and part
 * edges are all crossed with each other.
 */
#include "decoders/jpeg/jpeg_decoder.h"

#include "support/jpeg_files.h"
#include "support/photo_generator.h"

#include <gtest/gtest.h>

namespace {

constexpr qint64 Limit = qint64(1) << 30;

struct Coding {
    const char *name;
    QImage::Format format;  // RGBA8888 is written as CMYK
    int hSampling;
    int vSampling;
};

// A part decoded alone has the pixels of that part of the whole picture, at
// every level, wherever its edges fall against the MCUs: the colour samples
// beside an edge are upsampled or scaled as in the whole, for each
// subsampling, turned by EXIF or not.
TEST(JpegPart, APartHasTheWholeLevelsPixelsWhereverItsEdgesFall)
{
    // Neither side is a multiple of 8 or 16, so the last MCU of each row and column is only partly
    // filled.
    const QImage photo = photoLikePicture({301, 67}, 3);
    const Coding codings[] = {
        {"4:2:0", QImage::Format_RGB32, 2, 2},   {"4:2:2", QImage::Format_RGB32, 2, 1},
        {"4:4:4", QImage::Format_RGB32, 1, 1},   {"grey", QImage::Format_Grayscale8, 1, 1},
        {"cmyk", QImage::Format_RGBA8888, 2, 2},
    };
    const JpegDecoder decoder;
    for (const Coding &coding : codings)
        for (const int orientation : {1, 6, 7}) {
            JpegCoding written;
            written.hSampling = coding.hSampling;
            written.vSampling = coding.vSampling;
            written.orientation = orientation;
            const QByteArray bytes = jpegFile(photo.convertToFormat(coding.format), written);
            for (int level = 0; level <= JpegDecoder::ReducedLevels; ++level) {
                const QImage whole = decoder.decode(bytes, {Limit, nullptr, level}).image;
                ASSERT_FALSE(whole.isNull());
                const bool turned = orientation != 1;
                const QSize upright = turned ? QSize(67, 301) : QSize(301, 67);
                // Level sizes round up: at level 1, 301 x 67 becomes 151 x 34.
                EXPECT_EQ(whole.size(), QSize((upright.width() + (1 << level) - 1) >> level,
                                              (upright.height() + (1 << level) - 1) >> level));
                // The edges are laid out for the 67 x 301 turned picture: 16 and 48 lie on MCU
                // boundaries for 16-pixel MCUs, 7, 47 and 49 just beside them, and 66 is the last
                // column.
                for (const int left : {0, 7, 16, 33})
                    for (const int right : {47, 48, 49, 66})
                        for (const auto &rows : {QPair(0, 300), QPair(9, 40), QPair(100, 243)}) {
                            const QRect asked(QPoint(left, rows.first), QPoint(right, rows.second));
                            SCOPED_TRACE(testing::Message() << coding.name << ", orientation " << orientation
                                                            << ", level " << level << ", columns " << left << "-"
                                                            << right << ", rows " << rows.first << "-" << rows.second);
                            // Unturned, the picture is 301 x 67, so the axes are swapped to keep
                            // the rectangle inside it: columns 7-47, rows 9-40 become x 9-40, y
                            // 7-47.
                            const QRect across(asked.top(), asked.left(), asked.height(), asked.width());
                            const auto partFor = [&](QSize) { return LevelPart{turned ? asked : across, level}; };
                            const std::optional<DecodedPart> part =
                                decoder.decodePart(bytes, {Limit, nullptr}, partFor, PictureDecoder::Rest::Read);
                            ASSERT_TRUE(part && part->picture.outcome == DecodedPicture::Outcome::Decoded);
                            EXPECT_EQ(part->level, level);
                            EXPECT_EQ(part->size, upright);
                            const QRect held(part->origin, part->picture.image.size());
                            const QRect wanted = partFor(upright).part & QRect(QPoint(0, 0), upright);
                            // Both corners are inclusive and shifted down, so a reduced pixel that
                            // is only partly asked for is still held: columns 7-47 at level 1 give
                            // 3-23, 21 pixels.
                            EXPECT_EQ(held, QRect(QPoint(wanted.left() >> level, wanted.top() >> level),
                                                  QPoint(wanted.right() >> level, wanted.bottom() >> level)));
                            EXPECT_TRUE(part->picture.image == whole.copy(held));
                        }
            }
        }
}

}  // namespace
