// The picture corpus of tests/data/corpus (made by tests/data/make_corpus.sh)
// through the open command: every file either opens upright at its size with
// its colours, or is refused with the "cannot read" notice naming it and the
// workspace exactly as it was. Cut anywhere, every picture that opens still
// either opens or is refused.
#include "decoders/picture_loader.h"
#include "support/commands_fixture.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tuple>

namespace {

QString corpusFile(const char *name) { return QStringLiteral(TESSALY_TEST_DATA "/corpus/") + QLatin1String(name); }

enum class Expect { Opens, Refused };

// Which colours to look for, in the quadrant scene of the script.
enum class Colours { None, Quadrants, FirstFrameRed, Green, TurnedQuarter };

struct CorpusCase {
    const char *file;
    Expect expect;
    QSize size;
    Colours colours;
};

const CorpusCase Cases[] = {
    {"bmp1.bmp", Expect::Opens, {40, 30}, Colours::None},  // two colours: the quadrants do not survive
    {"bmp4.bmp", Expect::Opens, {40, 30}, Colours::Quadrants},
    {"bmp8.bmp", Expect::Opens, {40, 30}, Colours::Quadrants},
    {"bmp16.bmp", Expect::Opens, {40, 30}, Colours::Quadrants},
    {"bmp24.bmp", Expect::Opens, {40, 30}, Colours::Quadrants},
    {"bmp32.bmp", Expect::Opens, {40, 30}, Colours::Quadrants},
    {"one_pixel.bmp", Expect::Opens, {1, 1}, Colours::Green},
    {"one_pixel.gif", Expect::Opens, {1, 1}, Colours::Green},
    {"gray.jpg", Expect::Opens, {48, 32}, Colours::None},
    {"cmyk.jpg", Expect::Opens, {48, 32}, Colours::Quadrants},
    {"progressive.jpg", Expect::Opens, {48, 32}, Colours::Quadrants},
    {"png_named.jpg", Expect::Opens, {48, 32}, Colours::Quadrants},
    {"quadrants.png", Expect::Opens, {48, 32}, Colours::Quadrants},
    {"quadrants.webp", Expect::Opens, {48, 32}, Colours::Quadrants},
    {"quadrants.heic", Expect::Opens, {48, 32}, Colours::Quadrants},
    {"quadrants.avif", Expect::Opens, {48, 32}, Colours::Quadrants},
    {"grid.heic", Expect::Opens, {120, 100}, Colours::Quadrants},  // four tiles, trimmed
    {"thumbnail.heic", Expect::Opens, {160, 120}, Colours::Quadrants},
    {"alpha_no_ispe.avif", Expect::Opens, {48, 32}, Colours::None},
    {"animated.gif", Expect::Opens, {30, 20}, Colours::FirstFrameRed},
    {"exif_rotated.jpg", Expect::Opens, {24, 40}, Colours::TurnedQuarter},
    {"planar16.tif", Expect::Opens, {40, 30}, Colours::Quadrants},
    {"tiled.tif", Expect::Opens, {40, 30}, Colours::Quadrants},
    {"turned.tif", Expect::Opens, {24, 40}, Colours::TurnedQuarter},
    // Cut in half: the pixel data is incomplete.
    {"truncated.jpg", Expect::Refused, {}, Colours::None},
    {"truncated.gif", Expect::Refused, {}, Colours::None},
    {"truncated.bmp", Expect::Refused, {}, Colours::None},
    {"truncated.png", Expect::Refused, {}, Colours::None},
    {"truncated.webp", Expect::Refused, {}, Colours::None},
    {"empty.jpg", Expect::Refused, {}, Colours::None},
    {"random.jpg", Expect::Refused, {}, Colours::None},
    {"huge.gif", Expect::Refused, {}, Colours::None},
    {"huge.bmp", Expect::Refused, {}, Colours::None},
};

// Near enough for a JPEG's rounding and chroma blur at a quadrant's middle.
bool near(QRgb got, QRgb want)
{
    return std::abs(qRed(got) - qRed(want)) <= 48 && std::abs(qGreen(got) - qGreen(want)) <= 48 &&
           std::abs(qBlue(got) - qBlue(want)) <= 48;
}

void expectColours(const QImage &image, Colours colours, const char *file)
{
    const int w = image.width(), h = image.height();
    auto at = [&](int x, int y) { return image.pixel(x, y); };
    switch (colours) {
    case Colours::None: break;
    case Colours::Quadrants:
        EXPECT_TRUE(near(at(w / 4, h / 4), qRgb(255, 0, 0))) << file << " top-left";
        EXPECT_TRUE(near(at(3 * w / 4, h / 4), qRgb(0, 255, 0))) << file << " top-right";
        EXPECT_TRUE(near(at(w / 4, 3 * h / 4), qRgb(0, 0, 255))) << file << " bottom-left";
        break;
    case Colours::FirstFrameRed: EXPECT_TRUE(near(at(w / 2, h / 2), qRgb(255, 0, 0))) << file; break;
    case Colours::Green: EXPECT_TRUE(near(at(0, 0), qRgb(0, 255, 0))) << file; break;
    case Colours::TurnedQuarter:
        // Stored red top-left, green top-right, blue bottom-left: a quarter
        // turn clockwise shows blue top-left, red top-right, green bottom-right.
        EXPECT_TRUE(near(at(w / 4, h / 4), qRgb(0, 0, 255))) << file << " top-left";
        EXPECT_TRUE(near(at(3 * w / 4, h / 4), qRgb(255, 0, 0))) << file << " top-right";
        EXPECT_TRUE(near(at(3 * w / 4, 3 * h / 4), qRgb(0, 255, 0))) << file << " bottom-right";
        break;
    }
}

const QString CannotRead = QStringLiteral("无法读取图片文件：");

void expectRefusal(const PictureLoadResult &result, const QString &path)
{
    EXPECT_TRUE(result.image.isNull()) << qPrintable(path);
    EXPECT_NE(result.failure.kind, Failure::Kind::None) << qPrintable(path);
    EXPECT_EQ(result.failure.path, path);
}

long peakResidentMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Everything about the workspace an open could change: the picture too.
auto state(const PictureDocument &document)
{
    return std::tuple_cat(workspaceState(document.model()), std::make_tuple(document.picture().cacheKey()));
}

class Corpus : public CommandsFixture {
protected:
    Corpus()
    {
        // The decoders' complaints about the damaged files would drown the log.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    }
    ~Corpus() override { QLoggingCategory::setFilterRules({}); }

    // Opens the file through the open dialog; true when it was refused as
    // unreadable, having left the workspace as it was.
    bool openRefused(const QString &path)
    {
        const auto before = state(document);
        const size_t notices = scripted.notices().size();
        openDirectly(path);
        if (scripted.notices().size() == notices)
            return false;
        EXPECT_EQ(scripted.notices().size(), notices + 1);
        const ScriptedDialogs::Call notice = scripted.notices().back();
        EXPECT_EQ(notice.title, QStringLiteral("打开失败"));
        EXPECT_TRUE(notice.failure);
        EXPECT_TRUE(notice.text.startsWith(CannotRead + path)) << qPrintable(notice.text);
        EXPECT_EQ(state(document), before) << qPrintable(path);
        return true;
    }
};

TEST_F(Corpus, UnreadableFilesBeforeAnyPictureKeepTheGuard)
{
    for (const CorpusCase &c : Cases) {
        if (c.expect == Expect::Refused) {
            EXPECT_TRUE(openRefused(corpusFile(c.file))) << c.file;
        }
    }
    EXPECT_FALSE(model.picLoaded());
}

TEST_F(Corpus, EachFileOpensCorrectlyOrLeavesThePictureBefore)
{
    ASSERT_FALSE(openRefused(corpusFile("bmp24.bmp")));
    commands.toolClicked(WorkspaceCommands::ZoomInTool);
    for (const CorpusCase &c : Cases) {
        const QString path = corpusFile(c.file);
        ASSERT_TRUE(QFile::exists(path)) << c.file;
        const bool refused = openRefused(path);
        if (c.expect == Expect::Refused || refused) {
            EXPECT_NE(c.expect, Expect::Opens) << c.file << " was refused";
            EXPECT_TRUE(refused) << c.file << " opened";
            continue;
        }
        const QImage &picture = document.picture();
        EXPECT_EQ(picture.size(), c.size) << c.file;
        EXPECT_EQ(model.picScale(), 1.0f) << c.file;
        EXPECT_EQ(model.pictureRect().width(), c.size.width() * 15.0f) << c.file;
        EXPECT_EQ(model.pictureRect().height(), c.size.height() * 15.0f) << c.file;
        expectColours(picture, c.colours, c.file);
    }
    // The two 65535 x 65535 headers are refused before anything that large
    // is allocated.
    EXPECT_LT(peakResidentMb(), PictureLoader::AllocationLimitMb / 2);
}

// The pictures of tests/data/hostile that are sound and within the limits,
// made only to cost as much as they may: a strip of 1 GB in 32 KB.
const std::map<QString, QSize> WithinTheLimits = {
    {"zstd_strip_bomb.tif", {16000, 16000}},
};

// tests/data/hostile (made by tests/data/make_corpus.sh): each file refused
// for what it is, or opened, before it costs much memory, through the
// window's open.
TEST_F(Corpus, HostileFilesAreRefusedForWhatTheyAre)
{
    using Kind = Failure::Kind;
    const std::map<QString, Kind> expected = {
        {"svg_self.jpg", Kind::NotSupported},
        {"svg_local.jpg", Kind::NotSupported},
        {"svg_fifo.jpg", Kind::NotSupported},
        {"many_scans.jpg", Kind::Damaged},
        {"huge_progressive.jpg", Kind::PictureTooLarge},
        {"empty_arithmetic_scans.jpg", Kind::Damaged},
        {"end_of_band_scans.jpg", Kind::Damaged},
        {"rle8_run_below_picture.bmp", Kind::Damaged},
        {"rle8_no_end.bmp", Kind::Damaged},
        {"rle8_delta_past_end.bmp", Kind::Damaged},
        {"rle8_literal_past_data.bmp", Kind::Damaged},
        {"rle4_run_below_picture.bmp", Kind::Damaged},
        {"index_past_palette.bmp", Kind::Damaged},
        {"short_pixels.bmp", Kind::Damaged},
        {"lossless_16383.webp", Kind::PictureTooLarge},
        {"grid_23040.heic", Kind::PictureTooLarge},
        {"tiles_19881.heic", Kind::PictureTooLarge},
        {"tiles_19881.avif", Kind::PictureTooLarge},
        {"tiles_1089.heic", Kind::PictureTooLarge},
        {"coded_16384.avif", Kind::PictureTooLarge},
        {"grid_uncovered.heic", Kind::Damaged},
        {"iden_loop.heic", Kind::Damaged},
        // Within the limits: they open, the text unread, the canvas untouched
        // around its one-pixel frame.
        {"text_bomb.png", Kind::None},
        {"animated_canvas_bomb.webp", Kind::None},
    };
    // Copied beside a pipe named as the SVG's picture names it.
    QTemporaryDir dir;
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath("fifo.png")).constData(), 0600), 0);
    const QDir hostile(QStringLiteral(TESSALY_TEST_DATA "/hostile"));
    EXPECT_EQ(hostile.entryList(QDir::Files).size(), qsizetype(expected.size() + WithinTheLimits.size()))
        << "a file without an expectation";
    for (const auto &[name, kind] : expected) {
        const QString path = dir.filePath(name);
        ASSERT_TRUE(QFile::copy(hostile.filePath(name), path)) << qPrintable(name);
        EXPECT_EQ(openRefused(path), kind != Kind::None) << qPrintable(name);
        EXPECT_EQ(PictureLoader::load(path).failure.kind, kind) << qPrintable(name);
    }
    // The 1 GB canvas included: its pages are never written.
    EXPECT_LT(peakResidentMb(), PictureLoader::AllocationLimitMb / 4);
}

// Each opens, within the limit and little more: the picture is all it costs.
TEST(HostilePictures, WithinTheLimitsOpenWithinThem)
{
    for (const auto &[name, size] : WithinTheLimits) {
        const PictureLoadResult loaded = PictureLoader::load(QStringLiteral(TESSALY_TEST_DATA "/hostile/") + name);
        EXPECT_TRUE(loaded.ok()) << qPrintable(name);
        EXPECT_EQ(loaded.image.size(), size) << qPrintable(name);
    }
    EXPECT_LT(peakResidentMb(), 1100);  // the limit, and the program beside it
}

// Every picture of the corpus cut at many places, and with a run of bytes
// overwritten: each cut either opens at a positive size or is refused.
TEST_F(Corpus, CutAndDamagedCopiesOpenOrAreRefused)
{
    QTemporaryDir dir;
    int tried = 0;
    for (const CorpusCase &c : Cases) {
        if (c.expect != Expect::Opens)
            continue;
        const QByteArray bytes = readFile(corpusFile(c.file));
        ASSERT_FALSE(bytes.isEmpty()) << c.file;
        const qsizetype step = std::max<qsizetype>(1, bytes.size() / 40);
        for (qsizetype cut = 0; cut < bytes.size(); cut += step) {
            for (bool damage : {false, true}) {
                QByteArray copy = damage ? bytes : bytes.left(cut);
                if (damage)
                    copy.replace(cut, std::min<qsizetype>(8, bytes.size() - cut), QByteArray(8, '\xff'));
                const QString path = dir.filePath(QString::number(tried++) + QLatin1String(c.file));
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(copy);
                file.close();
                const PictureLoadResult result = PictureLoader::load(path);
                if (result.ok())
                    EXPECT_FALSE(result.image.size().isEmpty()) << qPrintable(path);
                else
                    expectRefusal(result, path);
            }
        }
    }
}

}  // namespace
