// Files we write, read back by decoders we did not write: giflib and Qt.
#include "gif/gif_encoder.h"
#include "gif/indexed_picture.h"
#include "support/photo_generator.h"

#include <QImageReader>
#include <QTemporaryDir>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace {

// Generates pictures of several kinds and sizes, writes each as a GIF, and compares the file with
// an IndexedPicture captured from the same source picture. The giflib check compares what is
// stored: screen size, palette, transparent index and the index of every pixel. The Qt check
// compares the finished colours and alpha instead. A fatal mismatch returns only from the helper
// it occurs in, so the test still goes on to the next check and the next picture.
enum class Kind { Photo, Random, Flat, Indexed };

const char *nameOf(Kind kind)
{
    switch (kind) {
    case Kind::Photo: return "photo";
    case Kind::Random: return "random";
    case Kind::Flat: return "flat";
    case Kind::Indexed: return "indexed";
    }
    return "";
}

// Pictures with black in them, which becomes transparent: a disc cut out of
// the middle, as the crop does, for all but the indexed one.
QImage makePicture(Kind kind, QSize size, quint32 seed)
{
    std::mt19937 random(seed);
    QImage picture;
    switch (kind) {
    case Kind::Photo: picture = photoLikePicture(size, seed); break;
    case Kind::Random:
        picture = QImage(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x)
                picture.setPixel(x, y, random() | 0xff000000u);
        }
        break;
    case Kind::Flat:
        picture = QImage(size, QImage::Format_RGB32);
        picture.fill(qRgb(90, 160, 230));
        break;
    case Kind::Indexed: {
        picture = QImage(size, QImage::Format_Indexed8);
        QList<QRgb> table;
        // Red is i itself, so the 256 entries all differ; red and green add up to 255, so none is
        // black.
        for (int i = 0; i < 256; ++i)
            table.append(qRgb(i, 255 - i, (i * 37) & 255));
        picture.setColorTable(table);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x)
                picture.setPixel(x, y, random() & 255);
        }
        // Must return before the disc is cut: on an Indexed8 picture setPixel takes a table index,
        // and qRgb(0, 0, 0) is 0xff000000, far outside the table.
        return picture;
    }
    }
    // Distances are taken from pixel centres, so even the smallest pictures get some black: at
    // 1x1, r is 0.3 and the only pixel lies at distance 0; at 2x3, r is 0.6 and both pixels of the
    // middle row lie at 0.5.
    const double cx = size.width() / 2.0, cy = size.height() / 2.0, r = std::min(cx, cy) * 0.6;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) < r * r)
                picture.setPixel(x, y, qRgb(0, 0, 0));
        }
    }
    return picture;
}

struct GifFileCloser {
    // Runs also when an ASSERT leaves the check early; unique_ptr skips it for a null handle, as
    // after a failed open.
    void operator()(GifFileType *gif) const { DGifCloseFile(gif, nullptr); }
};

void checkWithGiflib(const QString &path, const IndexedPicture &expected)
{
    int error = 0;
    std::unique_ptr<GifFileType, GifFileCloser> gif(DGifOpenFileName(path.toLocal8Bit().constData(), &error));
    ASSERT_TRUE(gif) << GifErrorString(error);
    ASSERT_EQ(DGifSlurp(gif.get()), GIF_OK) << GifErrorString(gif->Error);
    ASSERT_EQ(gif->ImageCount, 1);
    ASSERT_EQ(gif->SWidth, expected.width());
    ASSERT_EQ(gif->SHeight, expected.height());
    ASSERT_TRUE(gif->SColorMap);
    ASSERT_EQ(gif->SColorMap->ColorCount, 256);
    for (int i = 0; i < 256; ++i) {
        const GifColorType &entry = gif->SColorMap->Colors[i];
        // The top byte is forced to opaque on both sides, so only red, green and blue are
        // compared.
        ASSERT_EQ(qRgb(entry.Red, entry.Green, entry.Blue), expected.palette()[i] | 0xff000000u) << "entry " << i;
    }
    GraphicsControlBlock control;
    // Fails if the image has no graphics control block, without which there is no transparent
    // index to read.
    ASSERT_EQ(DGifSavedExtensionToGCB(gif.get(), 0, &control), GIF_OK);
    EXPECT_EQ(control.TransparentColor, expected.transIndex());

    // One index byte a pixel, rows packed without padding, hence the plain y * width + x below.
    const GifByteType *raster = gif->SavedImages[0].RasterBits;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x)
            ASSERT_EQ(raster[y * expected.width() + x], expected.row(y)[x]) << "giflib at " << x << "," << y;
    }
}

void checkWithQt(const QString &path, const IndexedPicture &expected)
{
    QImageReader reader(path, "gif");
    const QImage decoded = reader.read();
    ASSERT_FALSE(decoded.isNull()) << reader.errorString().toStdString();
    ASSERT_EQ(decoded.size(), QSize(expected.width(), expected.height()));
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const quint8 index = expected.row(y)[x];
            const QRgb pixel = decoded.pixel(x, y);
            // A transparent pixel is checked by alpha alone, as its colour is never seen.
            if (index == expected.transIndex())
                ASSERT_EQ(qAlpha(pixel), 0) << "Qt at " << x << "," << y;
            else
                ASSERT_EQ(pixel, expected.palette()[index] | 0xff000000u) << "Qt at " << x << "," << y;
        }
    }
}

TEST(RoundTrip, DecodersRestoreEveryPixelAndTheTransparency)
{
    const QSize sizes[] = {{1, 1},   {2, 3},   {221, 7},   {254, 4},  {255, 4},
                           {256, 4}, {509, 3}, {1000, 20}, {4000, 5}, {3, 300}};
    QTemporaryDir dir;
    quint32 seed = 1;
    for (Kind kind : {Kind::Photo, Kind::Random, Kind::Flat, Kind::Indexed}) {
        for (QSize size : sizes) {
            SCOPED_TRACE(testing::Message() << nameOf(kind) << " " << size.width() << "x" << size.height());
            // The seed goes up for each picture, from 2 to 41, so a failing one can be made again
            // by itself.
            const QImage picture = makePicture(kind, size, ++seed);
            const QString path =
                dir.filePath(QStringLiteral("%1-%2x%3.gif").arg(nameOf(kind)).arg(size.width()).arg(size.height()));
            ASSERT_TRUE(GIF().SaveGIF(picture, path, nullptr, true).isWritten());
            // Takes the same picture, nullptr and true as the save above; with other settings the
            // palette or indexes could differ from the file's.
            const IndexedPicture expected = IndexedPicture::capture(picture, nullptr, true, 0);
            checkWithGiflib(path, expected);
            checkWithQt(path, expected);
        }
    }
}

}  // namespace
