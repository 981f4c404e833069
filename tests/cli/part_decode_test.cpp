#include "cli/export_job.h"

#include "decoders/picture_loader.h"
#include "face/circle_crop.h"
#include "face/face_writer.h"
#include "place/workspace_model.h"
#include "support/files.h"
#include "support/jpeg_files.h"
#include "support/photo_generator.h"

#include <QImageWriter>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using T = QImageIOHandler::Transformation;

// The orientation tags of the transformations the table turns by.
const QMap<T, int> ExifOrientation = {{T::TransformationNone, 1},
                                      {T::TransformationRotate180, 3},
                                      {T::TransformationRotate90, 6},
                                      {T::TransformationRotate270, 8},
                                      {T::TransformationMirrorAndRotate90, 5}};

// tessaly-export decodes only the part of a JPEG the circle shows, of the
// level it is drawn from. Its face must be the one the window's whole
// picture and levels give, byte for byte, wherever the part falls: at the
// picture's edges, turned by EXIF, zoomed far out (levels of many blocks
// below the decoder's) and in (smoothing margins), for every subsampling,
// grey, CMYK and progressive files, and for pictures smaller than the part
// or one pixel high.
class PartDecode : public testing::Test {
protected:
    // Through libjpeg itself where a coding is given, else through Qt.
    QString write(const QString &name, const QImage &picture, T orientation, bool progressive = false,
                  std::optional<JpegCoding> coding = std::nullopt)
    {
        const QString path = dir.filePath(name);
        if (coding) {
            coding->orientation = ExifOrientation.value(orientation);
            writeFile(path, jpegFile(picture, *coding));
            return path;
        }
        QImageWriter writer(path, "JPEG");
        writer.setTransformation(orientation);
        writer.setProgressiveScanWrite(progressive);
        EXPECT_TRUE(writer.write(picture)) << qPrintable(name);
        return path;
    }

    // The face as the window's path makes it: the picture and its reduced
    // levels decoded whole, turned with the picture, the deeper levels built
    // from them as the document keeps them.
    QByteArray wholeFace(const QString &input, const ExportOptions &options)
    {
        const PictureLevelsResult loaded = PictureLoader::decodeLevels(readFile(input), input);
        EXPECT_TRUE(loaded.ok());
        WorkspaceModel model;
        ExportJob::place(model, loaded.picture.size(), options);
        const PictureLevels levels = PictureLevels::build(loaded.picture.turned(options.turns % 4));
        EXPECT_TRUE(levels.complete());
        CircleCrop crop;
        const QString out = dir.filePath(QStringLiteral("whole.gif"));
        const auto colours = options.dither ? FaceColours::Dithered : FaceColours::Nearest;
        EXPECT_TRUE(FaceWriter::write(crop, levels, model.pictureRect(), out, {}, colours).isWritten());
        return readFile(out);
    }

    QByteArray partFace(ExportOptions options)
    {
        options.output = dir.filePath(QStringLiteral("part.gif"));
        EXPECT_EQ(ExportJob::run(options).exitCode, ExportJob::Success);
        return readFile(options.output);
    }

    QTemporaryDir dir;
};

TEST_F(PartDecode, TheFaceIsTheWholePicturesInEveryPlace)
{
    struct Picture {
        const char *name;
        QImage image;
        bool progressive;
        std::optional<JpegCoding> coding = std::nullopt;
    };
    const QImage photo = photoLikePicture({1501, 1103}, 7);
    const Picture pictures[] = {
        {"photo", photo, false},
        {"grey", photo.convertToFormat(QImage::Format_Grayscale8), false},
        {"progressive", photo, true},
        {"4:4:4", photo, false, JpegCoding{.hSampling = 1, .vSampling = 1}},
        {"4:2:2", photo, false, JpegCoding{.hSampling = 2, .vSampling = 1}},
        {"4:1:1", photo, false, JpegCoding{.hSampling = 4, .vSampling = 1}},  // blocks 32 pixels wide
        {"cmyk", photo.convertToFormat(QImage::Format_RGBA8888), false, JpegCoding{}},
        {"small", photoLikePicture({37, 23}, 8), false},
        {"pixel", photoLikePicture({1, 1}, 9), false},
        {"strip", photoLikePicture({65000, 100}, 10), false},
    };
    const T orientations[] = {T::TransformationNone, T::TransformationRotate180, T::TransformationRotate90,
                              T::TransformationRotate270, T::TransformationMirrorAndRotate90};
    struct Place {
        int zoom;
        QPoint move;
        QPoint nudge;
        bool dither = false;
        int turns = 0;
    };
    // The photo opens framed at 0.25, three steps below factor 1.
    const Place places[] = {
        {3, {}, {}},
        {3, {700, 500}, {}},  // the top-left corner inside the circle
        {3, {-745, -560}, {3, -2}},  // the bottom-right corner
        {0, {-37, 21}, {}},  // 0.25: blocks of 4
        {1, {250, -300}, {}},
        {-8, {}, {}},  // the smallest steps
        {15, {13, -9}, {1, 1}},  // 4: smoothed, margins beyond the clip
        {15, {740, 550}, {}},
        {3, {700, 500}, {}, true},  // error diffusion reads the whole square
        {0, {}, {}, true},
        {3, {700, 500}, {}, false, 1},  // --rotate: the part asked for in the picture as read
        {0, {-37, 21}, {}, false, -1},
        {15, {740, 550}, {}, false, 2},
        {-8, {}, {}, false, 7},
    };
    for (const Picture &picture : pictures)
        for (T orientation : orientations) {
            if (picture.image.width() > 60000 && orientation != T::TransformationNone &&
                orientation != T::TransformationRotate90)
                continue;  // the long strip: once along, once across
            ExportOptions options;
            options.input = write(QStringLiteral("%1-%2.jpg").arg(QLatin1String(picture.name)).arg(int(orientation)),
                                  picture.image, orientation, picture.progressive, picture.coding);
            for (const Place &place : places) {
                options.zoomSteps = place.zoom;
                options.move = place.move;
                options.nudge = place.nudge;
                options.dither = place.dither;
                options.turns = place.turns;
                const QByteArray whole = wholeFace(options.input, options);
                ASSERT_FALSE(whole.isEmpty());
                EXPECT_EQ(partFace(options), whole)
                    << picture.name << ", orientation " << int(orientation) << ", zoom " << place.zoom << ", move "
                    << place.move.x() << "," << place.move.y() << (place.dither ? ", dithered" : "") << ", turns "
                    << place.turns;
            }
        }
}

// The rows before and after the part are still read, at whatever level, so
// a file cut or damaged anywhere is refused by the export as by the window.
TEST_F(PartDecode, AFileDamagedOutsideThePartIsRefusedAsAWhole)
{
    const QString input = write(QStringLiteral("photo.jpg"), photoLikePicture({1200, 1600}, 3), T::TransformationNone);
    const QByteArray bytes = readFile(input);
    QStringList files;
    for (const qsizetype at : {bytes.size() / 10, bytes.size() * 9 / 10}) {
        files << dir.filePath(QStringLiteral("cut-%1.jpg").arg(at));
        writeFile(files.back(), bytes.left(at));
        QByteArray damaged = bytes;
        for (qsizetype i = at; i < at + 64; ++i)
            damaged[i] = char(0xff);
        files << dir.filePath(QStringLiteral("damaged-%1.jpg").arg(at));
        writeFile(files.back(), damaged);
    }
    for (const QString &file : files) {
        ASSERT_FALSE(PictureLoader::load(file).ok()) << qPrintable(file);
        // Framed (level 2), zoomed out to the least (from level 3) and in (level 0).
        for (const int zoom : {0, -20, 3}) {
            ExportOptions options;
            options.input = file;
            options.output = dir.filePath(QStringLiteral("face.gif"));
            options.zoomSteps = zoom;
            EXPECT_EQ(ExportJob::run(options).exitCode, ExportJob::UnreadableInput)
                << qPrintable(file) << ", zoom " << zoom;
        }
    }
}

}  // namespace
