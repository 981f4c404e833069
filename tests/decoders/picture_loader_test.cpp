#include "decoders/picture_loader.h"

#include "base/picture_file.h"
#include "support/bound_socket.h"
#include "support/files.h"
#include "support/heif_files.h"
#include "support/photo_generator.h"
#include "support/pictures.h"
#include "support/png_files.h"
#include "support/webp_files.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A 2 x 1 GIF, green then blue: Qt reads GIF but cannot write it.
const unsigned char TinyGif[] = {'G',  'I',  'F',  '8',  '9',  'a',  2, 0, 1, 0,
                                 0x80, 0,    0,  // screen 2 x 1, 2-colour table
                                 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF,  // green, blue
                                 ',',  0,    0,    0,    0,    2,    0, 1, 0, 0,  // image 2 x 1
                                 2,    2,    0x44, 0x0A, 0,  // LZW: clear, 0, 1, end
                                 ';'};

class PictureLoaderTest : public testing::Test {
protected:
    QString path(const QString &name) const { return dir.filePath(name); }

    QString write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    QString save(const QString &name, const QImage &image, const char *format) const
    {
        EXPECT_TRUE(image.save(path(name), format));
        return path(name);
    }

    // A BMP header claiming width x height at 32 bits, with no pixel data.
    QString bmpClaiming(const QString &name, int width, int height) const
    {
        QImage one(1, 1, QImage::Format_ARGB32);
        one.fill(Qt::red);
        QByteArray bytes = readFile(save(name, one, "BMP"));
        qToLittleEndian<qint32>(width, bytes.data() + 18);
        qToLittleEndian<qint32>(height, bytes.data() + 22);
        return write(name, bytes + QByteArray(1000, '\0'));
    }

    // A JPEG whose frame header claims width x height.
    QString jpegClaiming(const QString &name, int width, int height) const
    {
        QByteArray bytes = readFile(save(name, filled(QImage::Format_RGB32, Qt::red), "JPEG"));
        const qsizetype frame = bytes.indexOf("\xFF\xC0");
        qToBigEndian<quint16>(height, bytes.data() + frame + 5);
        qToBigEndian<quint16>(width, bytes.data() + frame + 7);
        return write(name, bytes);
    }

    // A JPEG whose frame header is made another kind: the marker (SOF1 is
    // extended sequential, SOF3 lossless) and the bits a sample.
    QString jpegWithFrame(const QString &name, uchar marker, int precision) const
    {
        QByteArray bytes = readFile(save(name, filled(QImage::Format_RGB32, Qt::red), "JPEG"));
        const qsizetype frame = bytes.indexOf("\xFF\xC0");
        bytes[frame + 1] = char(marker);
        bytes[frame + 4] = char(precision);
        return write(name, bytes);
    }

    // A noisy 64 x 48 JPEG with its second half cut off.
    QByteArray cutJpeg() const
    {
        const QByteArray bytes = readFile(save("whole.jpg", busy(64, 48), "JPEG"));
        return bytes.left(bytes.size() / 2);
    }

    // Every pixel different from its neighbours, nothing symmetric: a wrong
    // turn, mirror, channel or rounding shows.
    static QImage busy(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb((x * 9 + y * 3) % 256, (x * y + 40) % 256, ((x * 5) ^ (y * 7)) % 256));
        return image;
    }

    static QImage filled(QImage::Format format, QColor colour)
    {
        QImage image(30, 20, format);
        image.fill(colour);
        return image;
    }

    QTemporaryDir dir;
};

// The picture as Qt writes it in the format, stored turned or not.
QByteArray writtenByQt(const QImage &image, const char *format,
                       QImageIOHandler::Transformations stored = QImageIOHandler::TransformationNone)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(100);  // lossless WebP
    writer.setTransformation(stored);
    EXPECT_TRUE(writer.write(image)) << format;
    return buffer.data();
}

// Each format a 3 x 2 picture with known pixels, upright and turned where
// the format can say so; the lossless files come back exactly.
TEST(PictureLoader, EveryFormatGivesItsPixelsUpright)
{
    QImage shown(3, 2, QImage::Format_RGB32);
    const QRgb pixels[] = {qRgb(255, 0, 0),     qRgb(0, 255, 0), qRgb(0, 0, 255),
                           qRgb(255, 255, 255), qRgb(0, 0, 0),   qRgb(10, 200, 90)};
    for (int i = 0; i < 6; ++i)
        shown.setPixel(i % 3, i / 3, pixels[i]);
    // Stored a quarter turned back: a viewer turns it clockwise to show it.
    const QImage stored = shown.transformed(QTransform().rotate(-90));
    using T = QImageIOHandler::Transformation;
    struct Case {
        const char *name;
        QByteArray file;
        int tolerance;
    };
    const Case cases[] = {
        {"BMP", writtenByQt(shown, "BMP"), 0},
        {"PNG", writtenByQt(shown, "PNG"), 0},
        {"PNG turned", writtenByQt(stored, "PNG").insert(33, pngChunk("eXIf", exifOrientationData(6))), 0},
        {"WebP", webpFile(shown), 0},
        {"WebP turned", webpWithChunk(webpFile(stored), "EXIF", exifOrientationData(6)), 0},
        {"TIFF", writtenByQt(shown, "TIFF"), 0},
        {"TIFF turned", writtenByQt(stored, "TIFF", T::TransformationRotate90), 0},
        // libheif's lossless path rounds a saturated channel by one step.
        {"HEIC", heifFile(heif_compression_HEVC, shown), 1},
        {"AVIF turned", heifFile(heif_compression_AV1, stored, heif_orientation_rotate_90_cw), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PictureLoadResult result = PictureLoader::decode(c.file, QString::fromLatin1(c.name));
        ASSERT_TRUE(result.ok());
        EXPECT_LE(largestChannelDifference(result.image.convertToFormat(QImage::Format_RGB32), shown), c.tolerance);
    }
}

TEST_F(PictureLoaderTest, ReadsEachKindByContentWithoutConverting)
{
    struct Case {
        QString path;
        QSize size;
        QImage::Format format;
    };
    const Case cases[] = {
        {save("a.bmp", filled(QImage::Format_RGB32, Qt::red), "BMP"), {30, 20}, QImage::Format_RGB32},
        {save("b.jpg", filled(QImage::Format_RGB32, Qt::red), "JPEG"), {30, 20}, QImage::Format_RGB32},
        {save("grey.JPEG", filled(QImage::Format_Grayscale8, Qt::gray), "JPEG"), {30, 20}, QImage::Format_Grayscale8},
        {write("c.gif", QByteArray(reinterpret_cast<const char *>(TinyGif), sizeof TinyGif)),
         {2, 1},
         QImage::Format_Indexed8},
        // The name lies; the content decides.
        {save("png.jpg", filled(QImage::Format_ARGB32, Qt::red), "PNG"), {30, 20}, QImage::Format_ARGB32},
        {save("名字 带空格 .bmp ", filled(QImage::Format_RGB32, Qt::red), "BMP"), {30, 20}, QImage::Format_RGB32},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const PictureLoadResult result = PictureLoader::load(c.path);
        EXPECT_TRUE(result.ok());
        EXPECT_FALSE(result.failure);
        EXPECT_EQ(result.image.size(), c.size);
        EXPECT_EQ(result.image.format(), c.format);
    }
}

TEST_F(PictureLoaderTest, GifPixelsComeThrough)
{
    const PictureLoadResult result =
        PictureLoader::load(write("c.gif", QByteArray(reinterpret_cast<const char *>(TinyGif), sizeof TinyGif)));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.image.pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(result.image.pixel(1, 0), qRgb(0, 0, 255));
}

TEST_F(PictureLoaderTest, HonoursTheExifOrientationAfterAnXmpBlock)
{
    // 40 x 30, red in the top-left corner, stored with "rotate 90" in EXIF.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    QImageWriter writer(path("phone.jpg"), "JPEG");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(image));
    const QByteArray bytes = readFile(path("phone.jpg"));
    ASSERT_FALSE(bytes.isEmpty());
    // Editing programs often put their XMP block before the EXIF one.
    const QByteArray xmp = QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + "<x:xmpmeta/>";
    const QByteArray xmpFirst = bytes.left(2) + "\xFF\xE1" + char(0) + char(xmp.size() + 2) + xmp + bytes.mid(2);

    for (const QString &file : {path("phone.jpg"), write("xmp-first.jpg", xmpFirst)}) {
        SCOPED_TRACE(file.toStdString());
        const PictureLoadResult result = PictureLoader::load(file);
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(result.image.size(), QSize(30, 40));
        // Turned clockwise: the red corner is now at the top right.
        const auto isRed = [&](int x, int y) { return qGreen(result.image.pixel(x, y)) < 100; };
        EXPECT_TRUE(isRed(27, 2));
        EXPECT_FALSE(isRed(2, 2));
        EXPECT_FALSE(isRed(2, 37));
    }
}

// The JPEG pixels come from libjpeg-turbo directly; Qt's reader, which
// uses the same library with the same settings, must agree to the bit.
TEST_F(PictureLoaderTest, JpegPixelsAreThoseOfQtsReaderInEveryOrientation)
{
    using T = QImageIOHandler::Transformation;
    const T orientations[] = {T::TransformationNone,
                              T::TransformationMirror,
                              T::TransformationRotate180,
                              T::TransformationFlip,
                              T::TransformationFlipAndRotate90,
                              T::TransformationRotate90,
                              T::TransformationMirrorAndRotate90,
                              T::TransformationRotate270};
    struct Kind {
        const char *name;
        QImage image;
        bool progressive;
    };
    const Kind kinds[] = {{"colour", busy(37, 23), false},
                          {"grey", busy(37, 23).convertToFormat(QImage::Format_Grayscale8), false},
                          {"progressive", busy(37, 23), true}};
    QStringList files;
    for (const Kind &kind : kinds)
        for (T orientation : orientations) {
            files << path(QStringLiteral("%1-%2.jpg").arg(QLatin1String(kind.name)).arg(int(orientation)));
            QImageWriter writer(files.back(), "JPEG");
            writer.setTransformation(orientation);
            writer.setProgressiveScanWrite(kind.progressive);
            ASSERT_TRUE(writer.write(kind.image));
        }
    // Large enough for memory of its own, turned while it is decoded.
    files << path(QStringLiteral("large.jpg"));
    QImageWriter large(files.back(), "JPEG");
    large.setTransformation(T::TransformationMirrorAndRotate90);
    ASSERT_TRUE(large.write(busy(1601, 1500)));
    for (const char *name : {"cmyk.jpg", "progressive.jpg", "gray.jpg", "exif_rotated.jpg"})
        files << QStringLiteral(TESSALY_TEST_DATA "/corpus/") + QLatin1String(name);

    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        QImageReader qt(file);
        qt.setAutoTransform(true);
        const QImage expected = qt.read();
        ASSERT_FALSE(expected.isNull());
        const PictureLoadResult result = PictureLoader::load(file);
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(result.image.format(), expected.format());
        EXPECT_TRUE(result.image == expected);
    }
}

TEST_F(PictureLoaderTest, AJpegLackingOnlyItsEndMarkerOpensUnlessProgressive)
{
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        QImageWriter writer(path("whole.jpg"), "JPEG");
        writer.setProgressiveScanWrite(progressive);
        ASSERT_TRUE(writer.write(busy(64, 48)));
        const QByteArray bytes = readFile(path("whole.jpg"));
        ASSERT_TRUE(bytes.endsWith("\xFF\xD9"));
        const PictureLoadResult cut = PictureLoader::load(write("no-end.jpg", bytes.chopped(2)));
        if (progressive) {
            EXPECT_EQ(cut.failure.kind, Failure::Kind::Damaged);
        } else {
            ASSERT_TRUE(cut.ok());
            EXPECT_TRUE(cut.image == PictureLoader::load(path("whole.jpg")).image);
        }
    }
}

TEST_F(PictureLoaderTest, PicturesHaveTheirOwnPixelsWhateverTheName)
{
    // Qt takes "@2x" in a name for a picture drawn at twice the density.
    for (const char *format : {"JPEG", "BMP"}) {
        const PictureLoadResult result = PictureLoader::load(
            save("photo@2x." + QString::fromLatin1(format), filled(QImage::Format_RGB32, Qt::red), format));
        ASSERT_TRUE(result.ok()) << format;
        EXPECT_EQ(result.image.devicePixelRatio(), 1.0) << format;
    }
}

TEST_F(PictureLoaderTest, OpensPicturesAboveQtsDefaultLimit)
{
    // 6000 x 6000 x 4 bytes = 137 MB, over the 128 MB Qt allows by default,
    // in a format Qt reads for the tool.
    QImage big(6000, 6000, QImage::Format_Grayscale8);
    big.fill(128);
    QImageWriter writer(path("big.png"), "PNG");
    writer.setCompression(1);
    ASSERT_TRUE(writer.write(big));
    const PictureLoadResult result = PictureLoader::load(path("big.png"));
    EXPECT_TRUE(result.ok()) << int(result.failure.kind);
    EXPECT_EQ(result.image.size(), QSize(6000, 6000));
}

TEST_F(PictureLoaderTest, RefusesWhatIsNotAPictureFileOfItsFormatsForWhatItIs)
{
    QFile fullJpeg(save("full.jpg", filled(QImage::Format_RGB32, Qt::red), "JPEG"));
    fullJpeg.open(QIODevice::ReadOnly);
    const QString pipe = path("pipe.jpg");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString loop = path("loop.jpg");
    ASSERT_TRUE(QFile::link(loop, loop));
    const QString socketPath = path("socket.jpg");
    const BoundSocket socketFile(socketPath);
    ASSERT_TRUE(socketFile.bound());
    using Kind = Failure::Kind;
    struct Case {
        QString path;
        Kind kind;
    };
    const Case cases[] = {
        {path("missing.jpg"), Kind::NotFound},
        {dir.path(), Kind::IsFolder},
        {pipe, Kind::IsPipe},  // would hang a reader
        {QStringLiteral("/dev/zero"), Kind::IsDevice},  // would never end
        {socketPath, Kind::IsSocket},
        {loop, Kind::LinkLoop},
        {path("missing/a.jpg"), Kind::NotFound},
        {write("text.jpg", "not a picture at all"), Kind::NotSupported},
        {write("empty.jpg", ""), Kind::EmptyFile},
        // An SVG can name other files, itself included, in its pictures.
        {write("self.jpg", "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'>"
                           "<image xlink:href='self.jpg' width='10' height='10'/></svg>"),
         Kind::NotSupported},
        {save("icon.ico", filled(QImage::Format_ARGB32, Qt::red), "ICO"), Kind::NotSupported},
        {write("header.jpg", fullJpeg.read(200)), Kind::Damaged},
        // Cut inside the scan data: libjpeg would fill the rest with grey.
        {write("cut.jpg", cutJpeg()), Kind::Damaged},
        // 20000 x 20000 x 4 bytes = 1.6 GB, told from the header.
        {jpegClaiming("huge.jpg", 20000, 20000), Kind::PictureTooLarge},
        // Past libjpeg's own limit of 65500 a side, which it names an error of its own.
        {jpegClaiming("widest.jpg", 65535, 65535), Kind::PictureTooLarge},
        {bmpClaiming("huge.bmp", 20000, 20000), Kind::PictureTooLarge},
        // Valid kinds libjpeg-turbo's 8-bit build does not decode.
        {jpegWithFrame("twelve.jpg", 0xC1, 12), Kind::NotSupported},
        {jpegWithFrame("lossless.jpg", 0xC3, 8), Kind::NotSupported},
        // 512 MB, within the decode limit, but wider than any picture may be.
        {bmpClaiming("wide.bmp", 67108864, 2), Kind::PictureTooLarge},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const PictureLoadResult result = PictureLoader::load(c.path);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.failure.kind, c.kind);
        EXPECT_EQ(result.failure.path, c.path);
    }
}

// An open the user has given up on (Esc, or the window closed) stops its
// decode instead of running it to the end; baseline and progressive files
// spend their time in different parts of libjpeg.
TEST_F(PictureLoaderTest, ACancelledJpegDecodeGivesNoPicture)
{
    QImageWriter writer(path("p.jpg"), "JPEG");
    writer.setProgressiveScanWrite(true);
    ASSERT_TRUE(writer.write(busy(24, 16)));
    const QByteArray files[] = {readFile(save("b.jpg", busy(24, 16), "JPEG")), readFile(path("p.jpg"))};
    const std::atomic_bool cancelled = true;
    for (const QByteArray &bytes : files) {
        ASSERT_TRUE(PictureLoader::decode(bytes, "jpeg").ok());
        EXPECT_FALSE(PictureLoader::decode(bytes, "jpeg", &cancelled).ok());
    }
}

TEST_F(PictureLoaderTest, FilesOverOneGibibyteAreRefusedUnread)
{
    const QString sparse = path("large.bmp");
    QFile file(sparse);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(PictureFile::LimitBytes + 1));  // holes: no disk used
    file.close();
    EXPECT_EQ(PictureLoader::load(sparse).failure.kind, Failure::Kind::FileTooLarge);
}

TEST_F(PictureLoaderTest, PicturesInMemoryDecodeAsTheirFilesDoAndFailUnderTheGivenName)
{
    for (const QString &file : {save("a.jpg", busy(30, 20), "JPEG"), save("b.png", busy(30, 20), "PNG")}) {
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const PictureLoadResult fromMemory = PictureLoader::decode(in.readAll(), QStringLiteral("-"));
        ASSERT_TRUE(fromMemory.ok());
        EXPECT_TRUE(fromMemory.image == PictureLoader::load(file).image) << qPrintable(file);
    }
    const PictureLoadResult refused = PictureLoader::decode("<svg/>", QStringLiteral("标准输入"));
    EXPECT_EQ(refused.failure.kind, Failure::Kind::NotSupported);
    EXPECT_EQ(refused.failure.path, QStringLiteral("标准输入"));
}

// The levels of a picture are its decoder's reduced decodes only where they
// cost less than the whole: a JPEG of one scan; and never below what a
// drawing can use. Each reduced level comes whole, upright as the picture.
TEST(PictureLoader, OnlyAJpegOfOneScanHasReducedLevels)
{
    const QImage photo = photoLikePicture({60, 5}, 2);
    const auto encoded = [](const QImage &picture, const char *format, bool progressive = false) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        writer.setProgressiveScanWrite(progressive);
        writer.setTransformation(QImageIOHandler::TransformationRotate90);
        EXPECT_TRUE(writer.write(picture));
        return bytes;
    };
    const struct {
        const char *name;
        QByteArray bytes;
        int levels;
    } cases[] = {
        {"baseline", encoded(photo, "JPEG"), 3},
        {"progressive", encoded(photo, "JPEG", true), 0},
        {"png", encoded(photo, "PNG"), 0},
        {"four pixels high", encoded(photo.copy(0, 0, 60, 4), "JPEG"), 3},
        {"two pixels high", encoded(photo.copy(0, 0, 60, 2), "JPEG"), 2},
    };
    for (const auto &c : cases) {
        const PictureLevelsResult loaded = PictureLoader::decodeLevels(c.bytes, QString::fromLatin1(c.name));
        ASSERT_TRUE(loaded.ok()) << c.name;
        EXPECT_EQ(loaded.picture.depth(), c.levels) << c.name;
        for (int n = 0; n <= loaded.picture.depth(); ++n)
            EXPECT_TRUE(loaded.picture.isWhole(n)) << c.name << ", level " << n;
        if (c.levels > 0) {  // the JPEGs are turned by their orientation
            EXPECT_LT(loaded.picture.size().width(), loaded.picture.size().height()) << c.name;
        }
    }
}

}  // namespace
