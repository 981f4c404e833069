/*
 * Saves small generated pictures through GIF::SaveGIF into a temporary folder, then checks the
 * bytes on disk, the returned result and what is left in the folder. The expected colour table is
 * built from ColourCube::palette(), so the layout checks follow the palette. Some cases call
 * SaveGIF again from inside a running save, by the Progress signal or the between-rows step, to
 * show that the busy state belongs to one object and ends with its save. The failing saves show
 * that an existing target keeps its content and that no extra file stays beside it.
 */
#include "gif/colour_cube.h"
#include "gif/gif_encoder.h"
#include "support/files.h"
#include "support/pictures.h"
#include "support/tmpfs.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

namespace {

// The palette's 256 entries, black padding included, give 768 bytes. The channels are taken out
// one by one because the file holds red, green, blue, while a QRgb is a single integer with alpha
// on top.
QByteArray cubeTableBytes()
{
    QByteArray bytes;
    for (QRgb entry : ColourCube::palette()) {
        bytes += char(qRed(entry));
        bytes += char(qGreen(entry));
        bytes += char(qBlue(entry));
    }
    return bytes;
}

// GoogleTest builds a new fixture for each test, so each starts with an empty folder and can reuse
// names such as p.gif.
class GifEncoderTest : public testing::Test {
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

TEST_F(GifEncoderTest, OnePixelFilesAreLaidOutByteForByte)
{
    GIF gif;
    ASSERT_TRUE(gif.SaveGIF(flatPicture({1, 1}, Qt::black), path("87.gif")).isWritten());
    ASSERT_TRUE(gif.SaveGIF(flatPicture({1, 1}, Qt::black), path("89.gif"), nullptr, true).isWritten());

    const QByteArray screen = QByteArray::fromHex("01000100F70000");
    // The sub-block 04 00 01 04 04 counts four bytes: the codes 256, 0 and 257 at nine bits each,
    // packed from the low bit up, so 27 bits spill into a fourth byte.
    const QByteArray image = QByteArray::fromHex("2C000000000100010007"
                                                 "08"
                                                 "0400010404"
                                                 "003B");
    EXPECT_EQ(readFile(path("87.gif")), "GIF87a" + screen + cubeTableBytes() + image);
    // Signature 6, screen 7, colour table 768, image and trailer 18: 799 bytes. The control block
    // of the 89a file adds 8.
    EXPECT_EQ(readFile(path("87.gif")).size(), 799);
    EXPECT_EQ(readFile(path("89.gif")), "GIF89a" + screen + cubeTableBytes() +
                                            QByteArray::fromHex("21F90409000000"
                                                                "00") +
                                            image);
    EXPECT_EQ(readFile(path("89.gif")).size(), 807);
}

TEST_F(GifEncoderTest, TransparentColourMattersOnlyWithUseTrans)
{
    GIF gif;
    const QImage picture = flatPicture({5, 5}, Qt::black);
    ASSERT_TRUE(gif.SaveGIF(picture, path("a.gif"), nullptr, false, 0).isWritten());
    ASSERT_TRUE(gif.SaveGIF(picture, path("b.gif"), nullptr, false, 0xFFFFFF).isWritten());
    EXPECT_EQ(readFile(path("a.gif")), readFile(path("b.gif")));
    // White is entry 124 of the cube. The control block starts at 13 + 768 = 781 and its
    // transparent index is the seventh byte, hence offset 787.
    ASSERT_TRUE(gif.SaveGIF(picture, path("c.gif"), nullptr, true, 0xFFFFFF).isWritten());
    EXPECT_EQ(static_cast<quint8>(readFile(path("c.gif"))[787]), 124);  // transparent index of the control block
}

TEST_F(GifEncoderTest, ProgressAfterEveryTenthRowInRoundedPercents)
{
    const std::vector<qint16> for220 = [] {
        std::vector<qint16> expected;
        for (int row = 10; row <= 220; row += 10)
            expected.push_back(static_cast<qint16>(std::lrint(row * 100.0 / 220)));
        return expected;
    }();
    // The list above comes from a formula, so it is first held against values worked out by hand:
    // 1000 / 220 is 4.55 and gives 5, 2000 / 220 is 9.09 and gives 9.
    ASSERT_EQ(for220.size(), 22u);
    ASSERT_EQ(std::vector<qint16>(for220.begin(), for220.begin() + 5), (std::vector<qint16>{5, 9, 14, 18, 23}));

    // Nine rows never reach a tenth, so nothing is reported. With 25 rows the last five pass
    // without a report, and 100 is not sent.
    const std::pair<int, std::vector<qint16>> cases[] = {
        {220, for220},
        {80, {12, 25, 38, 50, 62, 75, 88, 100}},  // halves to even: 12.5, 37.5, 62.5, 87.5
        {9, {}},
        {25, {40, 80}},
    };
    for (const auto &[rows, expected] : cases) {
        GIF gif;
        std::vector<qint16> seen;
        QObject::connect(&gif, &GIF::Progress, [&seen](qint16 percents) { seen.push_back(percents); });
        ASSERT_TRUE(gif.SaveGIF(flatPicture({3, rows}, Qt::black), path("p.gif")).isWritten());
        EXPECT_EQ(seen, expected) << rows << " rows";
    }
}

TEST_F(GifEncoderTest, ACallFromAProgressHandlerIsBusyOnTheSameObjectOnly)
{
    GIF gif;
    GIF other;
    std::vector<GifResult::Outcome> inner;
    // The outer picture has ten rows, so this handler runs once and leaves one outcome for each
    // object.
    QObject::connect(&gif, &GIF::Progress, [&](qint16) {
        inner.push_back(gif.SaveGIF(flatPicture({1, 1}, Qt::black), path("same.gif")).outcome);
        inner.push_back(other.SaveGIF(flatPicture({1, 1}, Qt::black), path("other.gif")).outcome);
    });
    ASSERT_TRUE(gif.SaveGIF(flatPicture({2, 10}, Qt::black), path("outer.gif")).isWritten());
    EXPECT_EQ(inner, (std::vector{GifResult::Outcome::Busy, GifResult::Outcome::Written}));
    // The busy call must return without creating its target.
    EXPECT_FALSE(QFile::exists(path("same.gif")));
    EXPECT_EQ(readFile(path("other.gif")).size(), 799);

    QObject::disconnect(&gif, nullptr, nullptr, nullptr);
    EXPECT_TRUE(gif.SaveGIF(flatPicture({1, 1}, Qt::black), path("again.gif")).isWritten()) << "no longer busy";
}

// The caller's step follows each Progress before the next row, and the
// object is still busy there.
TEST_F(GifEncoderTest, TheBetweenRowsStepFollowsEachProgress)
{
    GIF gif;
    std::vector<int> seen;  // percents, and -1 for the step
    std::vector<GifResult::Outcome> inner;
    QObject::connect(&gif, &GIF::Progress, [&seen](qint16 percents) { seen.push_back(percents); });
    gif.setBetweenRows([&] {
        seen.push_back(-1);
        inner.push_back(gif.SaveGIF(flatPicture({1, 1}, Qt::black), path("same.gif")).outcome);
    });
    ASSERT_TRUE(gif.SaveGIF(flatPicture({3, 25}, Qt::black), path("p.gif")).isWritten());
    // Reports come after rows 10 and 20, and the step must run between them, not be gathered up at
    // the end.
    EXPECT_EQ(seen, (std::vector{40, -1, 80, -1}));
    EXPECT_EQ(inner, (std::vector{GifResult::Outcome::Busy, GifResult::Outcome::Busy}));
}

TEST_F(GifEncoderTest, ALongerOldFileIsReplacedWhole)
{
    writeFile(path("old.gif"), QByteArray(5000, 'x'));
    ASSERT_TRUE(GIF().SaveGIF(flatPicture({1, 1}, Qt::black), path("old.gif")).isWritten());
    EXPECT_EQ(readFile(path("old.gif")).size(), 799);
}

TEST_F(GifEncoderTest, FailuresLeaveTheOldFileAndNameIt)
{
    const QByteArray old("the old file");
    writeFile(path("kept.gif"), old);
    QImage indexedWide(40000, 1, QImage::Format_Indexed8);
    indexedWide.fill(0);
    using Kind = Failure::Kind;
    // 40000 would still fit the unsigned 16-bit size fields of a GIF, yet the encoder must refuse
    // it, for 32-bit and 8-bit pictures alike.
    const std::tuple<const char *, QImage, Kind> cases[] = {
        {"40000 wide", flatPicture({40000, 2}, Qt::black), Kind::TooLargeForGif},
        {"40000 high, 8 bit", QImage(1, 40000, QImage::Format_Indexed8), Kind::TooLargeForGif},
        {"40000 wide, 8 bit", indexedWide, Kind::TooLargeForGif},
        {"missing picture", QImage(), Kind::NoPicture},
    };
    for (const auto &[name, picture, kind] : cases) {
        GIF gif;
        const GifResult result = gif.SaveGIF(picture, path("kept.gif"), nullptr, true);
        EXPECT_EQ(result.outcome, GifResult::Outcome::Failed) << name;
        EXPECT_EQ(result.failure.kind, kind) << name;
        EXPECT_EQ(result.failure.path, path("kept.gif")) << name;
        EXPECT_EQ(readFile(path("kept.gif")), old) << name;
        // The same object saves again here, so a failure path that left it busy would show.
        EXPECT_TRUE(gif.SaveGIF(flatPicture({1, 1}, Qt::black), path("next.gif")).isWritten())
            << name << ": busy cleared";
    }
    // A temporary file left by a failed save would appear in this list.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), (QStringList{"kept.gif", "next.gif"}));
}

TEST_F(GifEncoderTest, APathThatCannotBeWrittenFails)
{
    // Folder permissions do not stop root; a regular file in the path does.
    writeFile(path("plain"), "not a folder");
    const QString target = path("plain/out.gif");
    GIF gif;
    const GifResult result = gif.SaveGIF(flatPicture({4, 4}, Qt::black), target, nullptr, true);
    EXPECT_EQ(result.outcome, GifResult::Outcome::Failed);
    EXPECT_EQ(result.failure.kind, Failure::Kind::NotAFolder);
    EXPECT_EQ(result.failure.path, target);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"plain"});
}

// Needs a small file system of its own; skipped where mounting is not allowed.
TEST_F(GifEncoderTest, AFullDiskKeepsTheOldFile)
{
    const QString mountPoint = path("small");
    const Tmpfs disk(mountPoint, "size=64k");
    SKIP_UNLESS_MOUNTED(disk);
    const QString target = mountPoint + "/out.gif";
    writeFile(target, "old");

    // Random colours give LZW few repeats to shorten, so the file far exceeds the 64 KB disk. The
    // fixed seed makes the same picture on each run.
    QImage noise(600, 600, QImage::Format_RGB32);  // about 400 KB of LZW data
    std::mt19937 random(5);
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random() | 0xff000000u);
    }
    const GifResult result = GIF().SaveGIF(noise, target, nullptr, true);
    const QByteArray kept = readFile(target);
    const QStringList left = QDir(mountPoint).entryList(QDir::Files);

    EXPECT_EQ(result.outcome, GifResult::Outcome::Failed);
    EXPECT_EQ(result.failure.kind, Failure::Kind::DiskFull);
    EXPECT_EQ(result.failure.path, target);
    EXPECT_EQ(kept, "old");
    // The part already written when the disk filled up must be gone as well.
    EXPECT_EQ(left, QStringList{"out.gif"});
}

}  // namespace
