/*
 * Checks GifDecoder on GIF files built in memory. gifFile() has giflib encode a list of Frame
 * values and collects the bytes through append(), while rootCodesOnly() builds an LZW stream by
 * hand. The tests decode the results and compare outcome, format, size and pixels, covering how
 * the first image sits on the screen, files cut short at various points, a code table that fills
 * up, and cancellation.
 */
#include "decoders/gif_decoder.h"
#include "support/pictures.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using Outcome = DecodedPicture::Outcome;

const DecodeRequest Request{qint64(1024) << 20};

const QRgb Red = qRgb(255, 0, 0), Green = qRgb(0, 255, 0), Blue = qRgb(0, 0, 255), White = qRgb(255, 255, 255);
const QRgb Clear = qRgba(0, 0, 0, 0);

// One frame of a GIF written with giflib: its place on the screen, its
// indices row by row, its own colour table if any.
struct Frame {
    QRect place;
    // Listed from the top row down even for an interlaced frame; gifFile() puts the rows in file
    // order.
    std::vector<uchar> indices;
    bool interlaced = false;
    std::vector<QRgb> localColours = {};
    int transparent = NO_TRANSPARENT_COLOR;
};

// giflib calls this for each piece it writes, and takes a return value other than count as a
// failed write.
int append(GifFileType *gif, const GifByteType *bytes, int count)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(bytes), count);
    return count;
}

ColorMapObject *colourMap(const std::vector<QRgb> &colours)
{
    std::vector<GifColorType> entries;
    for (QRgb c : colours)
        entries.push_back({GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))});
    // Missing entries become black and any past the fourth are dropped; giflib makes no map for a
    // count that is not a power of two.
    entries.resize(4);  // a power of two
    return GifMakeMapObject(4, entries.data());
}

QByteArray gifFile(QSize screen, const std::vector<Frame> &frames,
                   const std::vector<QRgb> &colours = {Red, Green, Blue, White})
{
    QByteArray out;
    int error = 0;
    GifFileType *gif = EGifOpen(&out, append, &error);
    // Has to come before the screen descriptor, since the signature is written along with it;
    // transparency needs GIF89a.
    EGifSetGifVersion(gif, true);
    ColorMapObject *global = colourMap(colours);
    EGifPutScreenDesc(gif, screen.width(), screen.height(), 8, 0, global);
    for (const Frame &f : frames) {
        // The control extension applies to the image after it, so it is written before that
        // image's descriptor.
        if (f.transparent != NO_TRANSPARENT_COLOR) {
            GraphicsControlBlock control{0, false, 0, f.transparent};
            GifByteType extension[4];
            EGifGCBToExtension(&control, extension);
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        }
        ColorMapObject *local = f.localColours.empty() ? nullptr : colourMap(f.localColours);
        EGifPutImageDesc(gif, f.place.x(), f.place.y(), f.place.width(), f.place.height(), f.interlaced, local);
        GifFreeMapObject(local);
        std::vector<int> rows;
        // giflib writes lines in the order they come, so an interlaced frame's rows are sorted
        // into the four passes here. For ten rows that is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
        for (const auto &[first, step] : f.interlaced ? std::vector<std::pair<int, int>>{{0, 8}, {4, 8}, {2, 4}, {1, 2}}
                                                      : std::vector<std::pair<int, int>>{{0, 1}})
            for (int y = first; y < f.place.height(); y += step)
                rows.push_back(y);
        for (int y : rows)
            EGifPutLine(gif, const_cast<GifPixelType *>(f.indices.data()) + y * f.place.width(), f.place.width());
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(global);
    return out;
}

TEST(GifDecoder, FirstImageOnTheLogicalScreen)
{
    struct Case {
        const char *name;
        QByteArray file;
        // Indexed8 where the image covers the screen exactly, ARGB32 where it had to be placed on
        // a larger screen or clipped.
        QImage::Format format;
        QSize size;
        std::vector<QRgb> want;
    };
    // In the clipped case the frame starts at x = 1 on a screen two pixels wide, so just its first
    // column, indices 0 and 2, shows: Red and Blue at the right, Clear at the left.
    const Case cases[] = {
        {"covers the screen, one index transparent",
         gifFile({3, 2}, {{{0, 0, 3, 2}, {0, 1, 2, 3, 2, 1}, false, {}, 2}}),
         QImage::Format_Indexed8,
         {3, 2},
         {Red, Green, Clear, White, Clear, Green}},
        {"smaller than the screen: the rest transparent",
         gifFile({4, 3}, {{{1, 1, 2, 2}, {0, 1, 2, 3}}}),
         QImage::Format_ARGB32,
         {4, 3},
         {Clear, Clear, Clear, Clear, Clear, Red, Green, Clear, Clear, Blue, White, Clear}},
        {"reaching past the screen: clipped",
         gifFile({2, 2}, {{{1, 0, 2, 2}, {0, 1, 2, 3}, false, {}, 3}}),
         QImage::Format_ARGB32,
         {2, 2},
         {Clear, Red, Clear, Blue}},
        {"interlaced rows in their places",
         gifFile({1, 10}, {{{0, 0, 1, 10}, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1}, true}}),
         QImage::Format_Indexed8,
         {1, 10},
         {Red, Green, Blue, White, Red, Green, Blue, White, Red, Green}},
        {"its own colour table over the screen's",
         gifFile({2, 1}, {{{0, 0, 2, 1}, {0, 1}, false, {White, Blue}}}),
         QImage::Format_Indexed8,
         {2, 1},
         {White, Blue}},
        {"the second frame is not shown",
         gifFile({2, 1}, {{{0, 0, 2, 1}, {0, 0}}, {{0, 0, 2, 1}, {2, 2}}}),
         QImage::Format_Indexed8,
         {2, 1},
         {Red, Red}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedPicture decoded = GifDecoder().decode(c.file, Request);
        ASSERT_EQ(decoded.outcome, Outcome::Decoded);
        EXPECT_EQ(decoded.image.format(), c.format);
        EXPECT_EQ(decoded.image.size(), c.size);
        EXPECT_EQ(pixelsOf(decoded.image), c.want);
    }
}

TEST(GifDecoder, OpensWhenThePixelsAreCompleteAndRefusesWhenNot)
{
    std::vector<uchar> noisy(64 * 48);
    for (size_t i = 0; i < noisy.size(); ++i)
        noisy[i] = uchar((i * 7 + i / 64) % 4);
    const QByteArray one = gifFile({64, 48}, {{{0, 0, 64, 48}, noisy}});
    // Shares its bytes with one up to the trailer, so a cut 20 bytes past the length of one falls
    // inside the second image's data.
    const QByteArray two = gifFile({64, 48}, {{{0, 0, 64, 48}, noisy}, {{0, 0, 64, 48}, noisy}});
    const qsizetype header = 6 + 7 + 12;  // signature, screen, four colours
    struct Case {
        const char *name;
        QByteArray file;
        Outcome want;
    };
    const Case cases[] = {
        {"whole", one, Outcome::Decoded},
        {"no trailer", one.chopped(1), Outcome::Decoded},
        {"cut inside the second frame", two.left(one.size() + 20), Outcome::Decoded},
        {"cut inside the first image", one.left(one.size() / 2), Outcome::Corrupt},
        {"no image at all", one.left(header), Outcome::Corrupt},
        {"a trailer and no image", one.left(header) + ";", Outcome::Corrupt},
        {"cut inside the screen", one.left(9), Outcome::Corrupt},
        {"a screen over the limit", gifFile({30000, 30000}, {{{0, 0, 1, 1}, {0}}}), Outcome::TooLarge},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedPicture decoded = GifDecoder().decode(c.file, Request);
        EXPECT_EQ(decoded.outcome, c.want);
        EXPECT_EQ(decoded.image.isNull(), c.want != Outcome::Decoded);
    }
}

// LZW data that sends every pixel as its own root code and never clears: the
// decoder's table fills to 4096 entries and the codes stay 12 bits wide, as
// encoders that defer the clear code write it.
QByteArray rootCodesOnly(const std::vector<uchar> &indices)
{
    QByteArray data;
    quint32 bits = 0;
    int count = 0;
    // Packs codes from the low bit up. Clear (4), then indices 0 and 3, at three bits each make 4
    // + 0 + 192 = 0xC4, with one bit left over for the next byte.
    const auto put = [&](int code, int width) {
        bits |= quint32(code) << count;
        for (count += width; count >= 8; count -= 8, bits >>= 8)
            data += char(bits & 0xFF);
    };
    int width = 3, next = 6;  // minimum code size 2: clear 4, end 5
    put(4, width);
    for (size_t i = 0; i < indices.size(); ++i) {
        put(indices[i], width);
        // Keeps step with the table a decoder builds: the first index adds no entry, each later
        // one does until the table is full. With next starting at 6, the third index brings it to
        // 8 and the width grows to 4 bits.
        if (i > 0 && next < 4096 && ++next == (1 << width) && width < 12)
            ++width;
    }
    put(5, width);
    if (count > 0)
        data += char(bits & 0xFF);
    // Image data is stored in blocks of at most 255 bytes, each after its length, and a block of
    // length 0 ends them.
    QByteArray blocks;
    for (qsizetype at = 0; at < data.size(); at += 255)
        blocks += char(std::min<qsizetype>(255, data.size() - at)) + data.mid(at, 255);
    return blocks + '\0';
}

TEST(GifDecoder, ReadsATableThatFillsWithoutAClearCode)
{
    const QSize size(100, 60);  // 6000 codes: the table is full after about 4090
    std::vector<uchar> indices(size_t(size.width() * size.height()));
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = uchar((i * 7 + i / 13) % 4);
    // In 0xF1 the top bit announces a global colour table and the low three bits, 1, give its size
    // as 2 << 1 = 4 colours.
    QByteArray file = QByteArray("GIF89a") + char(100) + char(0) + char(60) + char(0) + char(0xF1) + char(0) + char(0);
    for (QRgb c : {Red, Green, Blue, White})
        file += char(qRed(c)) + QByteArray(1, char(qGreen(c))) + char(qBlue(c));
    file += QByteArray("\x2C\0\0\0\0", 5) + char(100) + char(0) + char(60) + char(0) + char(0) + char(2);
    file += rootCodesOnly(indices) + ';';

    const DecodedPicture decoded = GifDecoder().decode(file, Request);
    ASSERT_EQ(decoded.outcome, Outcome::Decoded);
    std::vector<QRgb> want;
    for (uchar i : indices)
        want.push_back(std::vector<QRgb>{Red, Green, Blue, White}[i]);
    EXPECT_EQ(pixelsOf(decoded.image), want);

    // The flag is already set when decoding starts, so the same file that was read above must now
    // give no image.
    const std::atomic_bool cancelled = true;
    EXPECT_TRUE(GifDecoder().decode(file, {qint64(1024) << 20, &cancelled}).image.isNull());
}

}  // namespace
