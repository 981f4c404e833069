// Random pictures of random sizes and pixel formats through the encoder; the
// file is decoded with giflib and every pixel must come back: pixels of alpha
// below 128 as the transparent index, every other pixel as its cube colour
// (or its own table entry for 8-bit indexed pictures), never transparent
// while the palette holds another entry of its colour.
#include "gif/gif_encoder.h"

#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <fuzzer/FuzzedDataProvider.h>
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

// Covers formats with and without alpha, premultiplied, 16 bits per channel, grey, one bit per
// pixel and indexed, so the encoder meets different pixel layouts.
constexpr std::array Formats = {
    QImage::Format_RGB32,      QImage::Format_ARGB32,      QImage::Format_ARGB32_Premultiplied,
    QImage::Format_RGB888,     QImage::Format_BGR888,      QImage::Format_RGB16,
    QImage::Format_RGBA8888,   QImage::Format_RGBX8888,    QImage::Format_RGBA64_Premultiplied,
    QImage::Format_Grayscale8, QImage::Format_Grayscale16, QImage::Format_Mono,
    QImage::Format_Indexed8,
};

// Aborts rather than returning an error, because libFuzzer records an input as a finding when the
// process crashes. Unlike assert, it also works in builds with NDEBUG.
void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "encoder fuzz: %s\n", what);
        std::abort();
    }
}

// One channel to the nearest of 0, 64, 128, 192, 255; ties to the lower.
int cubeLevel(int value)
{
    constexpr std::array Levels = {0, 64, 128, 192, 255};
    // The strict comparison below keeps the earlier level on a tie: 32 is equally far from 0 and
    // 64 and stays at level 0.
    int best = 0;
    for (int i = 1; i < 5; ++i)
        if (std::abs(value - Levels[i]) < std::abs(value - Levels[best]))
            best = i;
    return best;
}

// Red counts ones, green fives and blue twenty-fives, giving indices 0 to 124. For example (200,
// 100, 50) has levels 3, 2 and 1, so its index is 3 + 10 + 25 = 38.
int cubeIndex(QRgb colour)
{
    return cubeLevel(qRed(colour)) + 5 * cubeLevel(qGreen(colour)) + 25 * cubeLevel(qBlue(colour));
}

// The colour and, where un-premultiplying may round either way, its
// neighbours one step away in each channel.
std::vector<QRgb> colourCandidates(QRgb colour, bool premultiplied)
{
    if (!premultiplied)
        return {colour};
    // Up to 27 combinations, clamped at the ends of the range. Alpha is kept as it is, so the
    // tolerance can never move a pixel across the transparency threshold.
    std::vector<QRgb> candidates;
    auto clamp = [](int v) { return std::clamp(v, 0, 255); };
    for (int dr = -1; dr <= 1; ++dr)
        for (int dg = -1; dg <= 1; ++dg)
            for (int db = -1; db <= 1; ++db)
                candidates.push_back(qRgba(clamp(qRed(colour) + dr), clamp(qGreen(colour) + dg),
                                           clamp(qBlue(colour) + db), qAlpha(colour)));
    return candidates;
}

bool premultiplied(QImage::Format format)
{
    return format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGBA64_Premultiplied;
}

QRgb rgbOf(const GifColorType &c) { return qRgb(c.Red, c.Green, c.Blue); }

// The pixel bytes: the input's own bytes over and over (long runs for the
// coder's table), or a stream seeded by them, over all 256 values or only a
// few (photo noise and flat areas).
class PixelBytes {
public:
    // Members are initialised in the order they are declared, and m_bytes takes all that is left
    // of the input, so it must stay last of those that read it. Whatever else a run needs from the
    // provider has to be drawn before this object is made. The | 1 keeps the state from being
    // zero, where xorshift would stay for ever.
    PixelBytes(FuzzedDataProvider &in)
        : m_mode(in.ConsumeIntegralInRange(0, 2)),
          m_fewValues(in.ConsumeIntegralInRange<quint32>(1, 6)),
          m_state(in.ConsumeIntegral<quint32>() | 1),
          m_bytes(in.ConsumeRemainingBytes<quint8>())
    {
    }

    quint8 next()
    {
        // An empty remainder gives zeros instead of a division by zero in the modulus.
        if (m_mode == 0)
            return m_bytes.empty() ? 0 : m_bytes[m_position++ % m_bytes.size()];
        // xorshift32
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        // Mode 2 spreads m_fewValues levels from 0 upwards: with 4 they are 0, 63, 127 and 191,
        // and with 1 every byte is 0.
        return m_mode == 1 ? quint8(m_state) : quint8((m_state % m_fewValues) * 255 / m_fewValues);
    }

private:
    int m_mode;
    quint32 m_fewValues;
    quint32 m_state;
    std::vector<quint8> m_bytes;
    size_t m_position = 0;
};

QImage randomPicture(FuzzedDataProvider &in)
{
    const bool wide = in.ConsumeIntegralInRange(0, 31) == 0;  // now and then past the size limit
    // The range straddles the 32767 limit, so both the largest accepted widths and refused ones
    // occur. One or two rows keep such pictures cheap.
    const int width = wide ? in.ConsumeIntegralInRange(32760, 32770) : in.ConsumeIntegralInRange(1, 300);
    const int height = wide ? in.ConsumeIntegralInRange(1, 2) : in.ConsumeIntegralInRange(1, 120);
    const QImage::Format format = in.PickValueInArray(Formats);
    PixelBytes bytes(in);

    if (format == QImage::Format_Indexed8) {
        QImage pic(width, height, QImage::Format_Indexed8);
        // Between 1 and 256 colours, so the table is never empty and the modulus for the pixels
        // below is never zero.
        const int colours = 1 + bytes.next();
        QList<QRgb> table;
        for (int i = 0; i < colours; ++i) {
            // Separate draws in a fixed order; as arguments of one call their order would be
            // unspecified and an input might not replay alike under another compiler.
            const quint8 r = bytes.next(), g = bytes.next(), b = bytes.next();
            // Setting the low six bits leaves alphas 63, 127, 191 and 255, on both sides of the
            // threshold of 128.
            table.append(qRgba(r, g, b, bytes.next() | 0x3f));
        }
        pic.setColorTable(table);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pic.scanLine(y)[x] = bytes.next() % colours;
        return pic;
    }
    QImage argb(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(argb.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const quint8 r = bytes.next(), g = bytes.next(), b = bytes.next();
            line[x] = qRgba(r, g, b, bytes.next());
        }
    }
    // Pixels are made in one format and then converted, so what the checker must expect is the
    // converted picture, including any rounding or lost alpha.
    return argb.convertToFormat(format);
}

// Closes the giflib handle when checkFile returns; a file that never opened has none to close.
struct Decoded {
    GifFileType *gif = nullptr;
    ~Decoded()
    {
        int error = 0;
        if (gif)
            DGifCloseFile(gif, &error);
    }
};

void checkFile(const char *path, const QImage &pic, const QImage *surface, bool useTrans, qint32 transColour)
{
    Decoded file;
    int error = 0;
    file.gif = DGifOpenFileName(path, &error);
    require(file.gif, "giflib cannot open the file");
    require(DGifSlurp(file.gif) == GIF_OK, "giflib cannot decode the file");
    GifFileType *gif = file.gif;
    require(gif->SWidth == pic.width() && gif->SHeight == pic.height(), "wrong screen size");
    require(gif->ImageCount == 1, "not exactly one image");
    const SavedImage &image = gif->SavedImages[0];
    require(image.ImageDesc.Width == pic.width() && image.ImageDesc.Height == pic.height(), "wrong image size");
    // An image's own palette takes precedence over the file's global one.
    const ColorMapObject *map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    require(map && map->ColorCount == 256, "no 256-entry palette");

    std::array<QRgb, 256> palette{};
    for (int i = 0; i < 256; ++i)
        palette[i] = rgbOf(map->Colors[i]);
    // TransColor is red + 256 green + 65536 blue.
    const QRgb transRgb = qRgb(transColour & 0xff, (transColour >> 8) & 0xff, (transColour >> 16) & 0xff);
    // The first entry of the requested colour wins, and index 0 serves when the palette does not
    // hold it.
    int transIndex = 0;
    for (int i = 0; i < 256; ++i)
        if (palette[i] == transRgb) {
            transIndex = i;
            break;
        }
    GraphicsControlBlock control;
    // The control block is filled only on GIF_OK. It is read below only with useTrans, after the
    // check that the two agree.
    const bool hasControl = DGifSavedExtensionToGCB(gif, 0, &control) == GIF_OK;
    require(hasControl == useTrans, "graphic control extension present without UseTrans or missing with it");
    if (useTrans)
        require(control.TransparentColor == transIndex, "wrong transparent index");

    // Another entry of the same colour, for opaque pixels that would otherwise land on the
    // transparent index. Without such a duplicate it remains the transparent index itself.
    int standIn = transIndex;
    for (int i = 0; i < 256; ++i)
        if (i != transIndex && palette[i] == palette[transIndex]) {
            standIn = i;
            break;
        }

    const bool indexed = pic.format() == QImage::Format_Indexed8;
    // Whether alpha counts is decided by the picture's format or colour table, even when the
    // colours are read from the surface.
    const bool alphaRule = useTrans && pic.hasAlphaChannel();
    const QImage &source = indexed || !surface ? pic : *surface;
    for (int y = 0; y < pic.height(); ++y) {
        for (int x = 0; x < pic.width(); ++x) {
            const int got = image.RasterBits[y * pic.width() + x];
            // Not pixel(): it gives premultiplied formats as they are stored.
            const QRgb colour = source.pixelColor(x, y).rgba();
            auto expectedFor = [&](int natural) {
                if (alphaRule && qAlpha(colour) < 128)
                    return transIndex;
                return alphaRule && natural == transIndex ? standIn : natural;
            };
            int expected = expectedFor(indexed ? pic.pixelIndex(x, y) : cubeIndex(colour));
            // Neighbouring colours are tried only after a mismatch. For formats that are not
            // premultiplied the sole candidate is the colour itself, so nothing is forgiven there.
            if (got != expected && !indexed)
                for (QRgb candidate : colourCandidates(colour, premultiplied(source.format())))
                    if (expectedFor(cubeIndex(candidate)) == got)
                        expected = got;
            if (got != expected) {
                std::fprintf(stderr, "pixel (%d, %d) of %d x %d, format %d, colour %08x: index %d, expected %d\n", x, y,
                             pic.width(), pic.height(), int(pic.format()), colour, got, expected);
                std::abort();
            }
        }
    }
}

// In a folder of the run's own under TMPDIR, removed when the run ends.
const char *outputPath()
{
    static const QTemporaryDir folder;
    require(folder.isValid(), "cannot make a temporary folder");
    // Static, because the returned pointer refers to these bytes and is used after the function
    // has returned.
    static const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("face.gif")));
    return path.constData();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The encoder lets pending events run every tenth row.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The options and the picture are drawn before the save; randomPicture comes last because its
    // pixels use up the remaining input.
    FuzzedDataProvider in(data, size);
    const bool useTrans = in.ConsumeBool();
    const bool withSurface = in.ConsumeBool();
    const int surfaceGrowth = in.ConsumeIntegralInRange(0, 3);
    const qint32 transColour = in.ConsumeBool() ? 0 : in.ConsumeIntegralInRange<qint32>(0, 0xffffff);
    const QImage pic = randomPicture(in);
    // The surface shows the picture at its origin and may be larger.
    std::optional<QImage> surface;
    // The part of the copy beyond the picture is filled by Qt, and checkFile does not look there.
    // Indexed pictures get no surface, since they are checked by their own table indices.
    if (withSurface && pic.format() != QImage::Format_Indexed8)
        surface = pic.copy(0, 0, pic.width() + surfaceGrowth, pic.height() + surfaceGrowth);

    const char *path = outputPath();
    // The path is the same in every run, so a leftover file must not pass for this run's output.
    std::remove(path);
    GIF encoder;
    const GifResult result =
        encoder.SaveGIF(pic, QString::fromLocal8Bit(path), surface ? &*surface : nullptr, useTrans, transColour);
    // A refusal is the right result here: it must carry the size reason and leave no file. Any
    // other picture has to be written.
    if (pic.width() > GIF::MaxSide || pic.height() > GIF::MaxSide) {
        require(result.outcome == GifResult::Outcome::Failed && result.failure.kind == Failure::Kind::TooLargeForGif,
                "oversized picture saved");
        require(!QFile::exists(QString::fromLocal8Bit(path)), "a failed save left a file");
        return 0;
    }
    require(result.isWritten(), "save failed");
    checkFile(path, pic, surface ? &*surface : nullptr, useTrans, transColour);
    std::remove(path);
    return 0;
}
