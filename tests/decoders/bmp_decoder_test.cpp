/*
 * Checks what BmpDecoder makes of BMP files assembled in memory. A Bmp value describes one file,
 * its defaults being a plain 3 x 2 picture of 24 bits, and a case names just the fields in which
 * it differs; file() then lays out headers, masks, palette, pixels and profile as bytes. The tests
 * feed those bytes to a fresh decoder under one shared request and compare outcome, format, size
 * and pixels. One test covers layouts that must be read, one mainly refusals, and one embedded
 * colour profiles.
 */
#include "decoders/bmp_decoder.h"
#include "support/pictures.h"

#include <QColorSpace>
#include <QtEndian>
#include <gtest/gtest.h>

#include <vector>

namespace {

using Outcome = DecodedPicture::Outcome;

const DecodeRequest Request{qint64(1024) << 20};

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += char(v);
    return out;
}

// A BMP file made field by field: a 40-byte header (or a V5 header when
// masks include alpha, or OS/2's 12-byte core header with its 16-bit sizes
// and 3-byte palette entries), the masks, the palette, the pixel bytes as
// given.
struct Bmp {
    int width = 3;
    int height = 2;  // negative: top-down
    int bits = 24;
    quint32 compression = 0;
    std::vector<quint32> masks = {};  // written after a 40-byte header, or into a V5 one
    bool v5 = false;
    std::vector<QRgb> palette = {};
    QByteArray pixels = {};
    int planes = 1;
    QByteArray profile = {};  // an ICC profile after the pixels (V5 only)
    bool core = false;

    // Fields are stored at fixed offsets in a zero-filled buffer, so one that is not written reads
    // as 0. The picture's header starts at byte 14, so its width, 4 bytes into it, lands at 18.
    // The pixel offset and the profile's place depend on what precedes them and are filled in
    // last.
    QByteArray file() const
    {
        const int headerSize = core ? 12 : v5 ? 124 : 40;
        QByteArray header(14 + headerSize, '\0');
        auto *p = reinterpret_cast<uchar *>(header.data());
        p[0] = 'B', p[1] = 'M';
        qToLittleEndian<quint32>(headerSize, p + 14);
        // The core header has no room for compression, masks or a profile, so those members go
        // unused on this path.
        if (core)
            return coreFile(header);
        qToLittleEndian<qint32>(width, p + 18);
        qToLittleEndian<qint32>(height, p + 22);
        qToLittleEndian<quint16>(planes, p + 26);
        qToLittleEndian<quint16>(bits, p + 28);
        qToLittleEndian<quint32>(compression, p + 30);
        qToLittleEndian<quint32>(quint32(palette.size()), p + 46);
        QByteArray extra;
        for (size_t i = 0; i < masks.size(); ++i) {
            // Both ways put the first mask at byte 54, which is 14 + 40. In a V5 file that is
            // inside the 124-byte header, so the palette starts at 138 whatever the masks; after a
            // 40-byte header each mask pushes the palette four bytes on.
            if (v5)
                qToLittleEndian<quint32>(masks[i], p + 54 + 4 * i);
            else
                extra.append(reinterpret_cast<const char *>(&masks[i]), 4);  // little-endian host
        }
        for (QRgb c : palette)
            extra += bytes({qBlue(c), qGreen(c), qRed(c), 0});
        QByteArray file = header + extra;
        auto *q = reinterpret_cast<uchar *>(file.data());
        // The file so far ends where the pixels will begin, so its size is the pixel offset and
        // must be taken before they are appended: 54 for a plain 24-bit file, 66 with three masks.
        qToLittleEndian<quint32>(quint32(file.size()), q + 10);
        if (!profile.isEmpty()) {
            qToLittleEndian<quint32>(0x4D424544, q + 14 + 56);  // embedded
            // Counted from the picture's header at byte 14, not from the file's start. With 21
            // pixel bytes and no palette the profile starts at 138 + 21 = 159, stored as 145.
            qToLittleEndian<quint32>(quint32(file.size() + pixels.size() - 14), q + 14 + 112);
            qToLittleEndian<quint32>(quint32(profile.size()), q + 14 + 116);
        }
        return file + pixels + profile;
    }

    // Sizes are 16 bits wide here and the number of colours is not stored. The pixel offset shows
    // where the palette ends: 26 + 4 * 3 = 38 for four colours.
    QByteArray coreFile(QByteArray header) const
    {
        auto *p = reinterpret_cast<uchar *>(header.data());
        qToLittleEndian<quint16>(width, p + 18);
        qToLittleEndian<quint16>(height, p + 20);
        qToLittleEndian<quint16>(planes, p + 22);
        qToLittleEndian<quint16>(bits, p + 24);
        for (QRgb c : palette)
            header += bytes({qBlue(c), qGreen(c), qRed(c)});
        // Appending the palette may have moved the buffer, so the pointer is fetched again instead
        // of using p.
        qToLittleEndian<quint32>(quint32(header.size()), reinterpret_cast<uchar *>(header.data()) + 10);
        return header + pixels;
    }
};

QByteArray le16(std::initializer_list<quint16> values)
{
    QByteArray out;
    for (quint16 v : values)
        out += bytes({v & 0xFF, v >> 8});
    return out;
}

// The casts are needed because a quint32 in braces does not convert to int without a narrowing
// error; the last shift leaves just eight bits and needs no mask.
QByteArray le32(std::initializer_list<quint32> values)
{
    QByteArray out;
    for (quint32 v : values)
        out += bytes({int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF), int(v >> 24)});
    return out;
}

const QRgb Clear = qRgba(0, 0, 0, 0);

// Each case: a 3 x 2 picture; pixels listed from the top-left, row by row.
TEST(BmpDecoder, ReadsEachLayoutWithChannelsRescaled)
{
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255);
    struct Case {
        const char *name;
        Bmp bmp;
        // ARGB32 is expected where pixels can be transparent, through an alpha mask or through RLE
        // data that may skip pixels; the other layouts give RGB32.
        QImage::Format format;
        // Channels are scaled by 255 over the mask's maximum and rounded to the nearest. The six
        // green bits of 0x0400 hold 32, and 32 * 255 / 63 = 129.5 gives 130; the seven red bits of
        // 0x80000000 hold 64, and 64 * 255 / 127 = 128.5 gives 129.
        std::vector<QRgb> want;
    };
    // Rows are stored from the bottom up unless the height is negative, so the first bytes usually
    // describe the lower half of want. In the RLE8 case 0, 3 starts three literal indices with one
    // byte of padding and fills the lower row; 0, 0 ends it; 0, 2, 1, 0 moves one pixel right; 1,
    // 2 writes one blue pixel; 0, 1 ends the picture. The upper row is therefore Clear, blue,
    // Clear.
    const Case cases[] = {
        {"24 bits, bottom-up, rows padded",
         {.pixels = bytes({0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 10, 20, 30, 0, 0, 0})},
         QImage::Format_RGB32,
         {white, qRgb(0, 0, 0), qRgb(30, 20, 10), red, green, blue}},
        {"24 bits, top-down",
         {.height = -2,
          .pixels = bytes({0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 10, 20, 30, 0, 0, 0})},
         QImage::Format_RGB32,
         {red, green, blue, white, qRgb(0, 0, 0), qRgb(30, 20, 10)}},
        // 5-bit 31 is 255, 16 is 16 * 255 / 31 = 131.6, not 128.
        {"16 bits 5-5-5",
         {.bits = 16, .pixels = le16({0x7FFF, 0x4210, 0x001F, 0, 0x7C00, 0x03E0, 0x0001, 0})},
         QImage::Format_RGB32,
         {red, green, qRgb(0, 0, 8), white, qRgb(132, 132, 132), blue}},
        {"16 bits 5-6-5",
         {.bits = 16,
          .compression = 3,
          .masks = {0xF800, 0x07E0, 0x001F},
          .pixels = le16({0x0400, 0xFFFF, 0x0001, 0, 0x8000, 0xF800, 0x07E0, 0})},
         QImage::Format_RGB32,
         {qRgb(132, 0, 0), red, green, qRgb(0, 130, 0), white, qRgb(0, 0, 8)}},
        {"16 bits 4-4-4-4 with alpha",
         {.bits = 16,
          .compression = 3,
          .masks = {0x0F00, 0x00F0, 0x000F, 0xF000},
          .v5 = true,
          .pixels = le16({0x8F00, 0x00F0, 0xF00F, 0, 0xFFFF, 0x0888, 0xF123, 0})},
         QImage::Format_ARGB32,
         {qRgba(255, 255, 255, 255), qRgba(136, 136, 136, 0), qRgba(17, 34, 51, 255), qRgba(255, 0, 0, 136),
          qRgba(0, 255, 0, 0), qRgba(0, 0, 255, 255)}},
        // Ten-bit channels keep their top precision, never wrap to black.
        {"32 bits 10-10-10-2",
         {.bits = 32,
          .compression = 3,
          .masks = {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
          .v5 = true,
          .pixels = le32({0xFFFFFFFF, 0x40000000, 0x60080200, 0xFFF00000, 0xC00FFC00, 0xC00003FF})},
         QImage::Format_ARGB32,
         {qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 255), qRgba(0, 0, 255, 255), qRgba(255, 255, 255, 255),
          qRgba(0, 0, 0, 85), qRgba(128, 128, 128, 85)}},
        // Red 7 bits, green 18, blue 7: a mask wider than 16 bits.
        {"32 bits 7-18-7",
         {.bits = 32,
          .compression = 3,
          .masks = {0xFE000000, 0x01FFFF80, 0x0000007F},
          .pixels = le32({0xFE000000, 0x01FFFF80, 0x0000007F, 0x80000000, 0x01000000, 0xFFFFFFFF})},
         QImage::Format_RGB32,
         {qRgb(129, 0, 0), qRgb(0, 128, 0), white, red, green, blue}},
        {"32 bits, the fourth byte unused",
         {.bits = 32, .pixels = le32({0x12FFFFFF, 0, 0x80102030, 0x00FF0000, 0x0000FF00, 0xFF0000FF})},
         QImage::Format_RGB32,
         {red, green, blue, white, qRgb(0, 0, 0), qRgb(16, 32, 48)}},
        {"1 bit",
         {.bits = 1, .palette = {red, blue}, .pixels = bytes({0x40, 0, 0, 0, 0xA0, 0, 0, 0})},
         QImage::Format_RGB32,
         {blue, red, blue, red, blue, red}},
        {"4 bits",
         {.bits = 4, .palette = {red, green, blue}, .pixels = bytes({0x21, 0x00, 0, 0, 0x01, 0x20, 0, 0})},
         QImage::Format_RGB32,
         {red, green, blue, blue, green, red}},
        {"OS/2 core header, 3-byte palette entries",
         {.bits = 4,
          .palette = {red, green, blue, white},
          .pixels = bytes({0x21, 0x30, 0, 0, 0x01, 0x20, 0, 0}),
          .core = true},
         QImage::Format_RGB32,
         {red, green, blue, blue, green, white}},
        // A literal run padded to 16 bits; a jump and an early end leave
        // pixels transparent.
        {"RLE8",
         {.bits = 8,
          .compression = 1,
          .palette = {red, green, blue},
          .pixels = bytes({0, 3, 0, 1, 2, 0, 0, 0, 0, 2, 1, 0, 1, 2, 0, 1})},
         QImage::Format_ARGB32,
         {Clear, blue, Clear, red, green, blue}},
        // Runs of an odd width padded to an even one, as some writers do:
        // what lies past the row's end is not shown.
        {"RLE8 runs padded past the row's end",
         {.bits = 8,
          .compression = 1,
          .palette = {red, green, blue},
          .pixels = bytes({4, 1, 0, 0, 0, 4, 0, 1, 0, 2, 0, 1})},
         QImage::Format_ARGB32,
         {red, green, red, green, green, green}},
        {"RLE4",
         {.bits = 4,
          .compression = 2,
          .palette = {red, green, blue},
          .pixels = bytes({3, 0x12, 0, 0, 0, 3, 0x20, 0x10, 0, 1})},
         QImage::Format_ARGB32,
         {blue, red, green, green, blue, green}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedPicture decoded = BmpDecoder().decode(c.bmp.file(), Request);
        ASSERT_EQ(decoded.outcome, Outcome::Decoded);
        EXPECT_EQ(decoded.image.format(), c.format);
        EXPECT_EQ(decoded.image.size(), QSize(3, 2));
        EXPECT_EQ(pixelsOf(decoded.image), c.want);
    }
}

TEST(BmpDecoder, RefusesDamagedFilesAndNamesKindsItDoesNotRead)
{
    const std::vector<QRgb> two = {qRgb(255, 0, 0), qRgb(0, 0, 255)};
    // Two rows of 3 x 3 bytes, the first padded to 12 and the last left at 9, make 21, so one byte
    // less already cuts into a pixel.
    const QByteArray full24(12 + 9, '\x40');  // the last row's padding left out
    struct Case {
        const char *name;
        QByteArray file;
        Outcome want;
    };
    // In the RLE cases 0, 0 moves up a row, and twice in a two-row picture leaves no row to write
    // to, so the run or literal after it is refused. The jump 0, 2, 0, 3 goes three rows up and
    // fails likewise. The two TooLarge cases carry no pixel bytes, so the size has to be judged
    // before the missing data is noticed; 70000 x 1 is small in bytes and is refused for its width
    // alone.
    const Case cases[] = {
        {"last row without its padding", Bmp{.pixels = full24}.file(), Outcome::Decoded},
        {"pixel array one byte short", Bmp{.pixels = full24.chopped(1)}.file(), Outcome::Corrupt},
        {"cut inside the header", Bmp{}.file().left(30), Outcome::Corrupt},
        {"index past the palette", Bmp{.bits = 8, .palette = two, .pixels = bytes({0, 1, 2, 0, 0, 0, 0, 0})}.file(),
         Outcome::Corrupt},
        {"RLE without its end",
         Bmp{.bits = 8, .compression = 1, .palette = two, .pixels = bytes({3, 1, 0, 0, 3, 0, 0, 0})}.file(),
         Outcome::Corrupt},
        {"RLE run below the last row",
         Bmp{.bits = 8, .compression = 1, .palette = two, .pixels = bytes({0, 0, 0, 0, 3, 1, 0, 1})}.file(),
         Outcome::Corrupt},
        {"RLE literal below the last row",
         Bmp{.bits = 8, .compression = 1, .palette = two, .pixels = bytes({0, 0, 0, 0, 0, 3, 1, 1, 1, 0, 0, 1})}.file(),
         Outcome::Corrupt},
        {"RLE jump out of the picture",
         Bmp{.bits = 8, .compression = 1, .palette = two, .pixels = bytes({0, 2, 0, 3, 0, 1})}.file(),
         Outcome::Corrupt},
        {"RLE index past the palette",
         Bmp{.bits = 8, .compression = 1, .palette = two, .pixels = bytes({1, 5, 0, 1})}.file(), Outcome::Corrupt},
        {"RLE top-down", Bmp{.height = -2, .bits = 8, .compression = 1, .palette = two, .pixels = bytes({0, 1})}.file(),
         Outcome::Corrupt},
        {"mask with a gap", Bmp{.bits = 16, .compression = 3, .masks = {0xF00F, 0x0F0, 0}, .pixels = full24}.file(),
         Outcome::Corrupt},
        {"two planes", Bmp{.pixels = full24, .planes = 2}.file(), Outcome::Corrupt},
        {"no width", Bmp{.width = 0, .pixels = full24}.file(), Outcome::Corrupt},
        {"7 bits a pixel", Bmp{.bits = 7, .pixels = full24}.file(), Outcome::Corrupt},
        {"embedded PNG", Bmp{.bits = 0, .compression = 5, .pixels = "\x89PNG\r\n\x1a\n"}.file(), Outcome::Unsupported},
        {"embedded JPEG", Bmp{.bits = 0, .compression = 4, .pixels = "\xFF\xD8\xFF"}.file(), Outcome::Unsupported},
        {"64 bits a pixel", Bmp{.bits = 64, .pixels = QByteArray(96, '\0')}.file(), Outcome::Unsupported},
        {"over the limit", Bmp{.width = 20000, .height = 20000}.file(), Outcome::TooLarge},
        {"wider than 65535", Bmp{.width = 70000, .height = 1}.file(), Outcome::TooLarge},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedPicture decoded = BmpDecoder().decode(c.file, Request);
        EXPECT_EQ(decoded.outcome, c.want);
        // The image must be null exactly when the outcome is not Decoded, so no half-filled
        // picture comes with a refusal.
        EXPECT_EQ(decoded.image.isNull(), c.want != Outcome::Decoded);
    }
}

TEST(BmpDecoder, AnEmbeddedProfileIsThePicturesColourSpace)
{
    const QByteArray p3 = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    const QByteArray pixels(12 + 9, '\x40');
    const DecodedPicture tagged = BmpDecoder().decode(Bmp{.v5 = true, .pixels = pixels, .profile = p3}.file(), Request);
    ASSERT_EQ(tagged.outcome, Outcome::Decoded);
    EXPECT_EQ(tagged.image.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    const DecodedPicture plain = BmpDecoder().decode(Bmp{.v5 = true, .pixels = pixels}.file(), Request);
    EXPECT_FALSE(plain.image.colorSpace().isValid());
    // A profile said to run past the file is not read; the pixels still are.
    QByteArray cut = Bmp{.v5 = true, .pixels = pixels, .profile = p3}.file();
    // The profile is the last thing in the file, so this cuts its final byte and leaves the pixels
    // whole; its stored size now reaches one byte past the end.
    cut.chop(1);
    const DecodedPicture cutShort = BmpDecoder().decode(cut, Request);
    ASSERT_EQ(cutShort.outcome, Outcome::Decoded);
    EXPECT_FALSE(cutShort.image.colorSpace().isValid());
}

}  // namespace
