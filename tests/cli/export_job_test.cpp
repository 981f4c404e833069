#include "cli/export_job.h"

#include "app/picture_dialogs.h"
#include "app/save_command.h"
#include "app/workspace_commands.h"
#include "decoders/picture_loader.h"
#include "place/picture_document.h"
#include "support/commands_fixture.h"
#include "support/files.h"
#include "support/open_ends.h"
#include "support/photo_generator.h"
#include "support/scripted_dialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using Action = ExportJob::Arguments::Action;

struct ParseCase {
    QStringList arguments;
    int zoomSteps;
    QPoint move;
    QPoint nudge;
    QString input;
    QString output;
};

TEST(ExportJob, ParsesGoodArguments)
{
    const ParseCase cases[] = {
        {{"in.jpg", "out.gif"}, 0, {}, {}, "in.jpg", "out.gif"},
        {{"--zoom", "3", "--move", "10,-20", "--nudge", "-1,2", "a.bmp", "b.gif"},
         3,
         {10, -20},
         {-1, 2},
         "a.bmp",
         "b.gif"},
        {{"--zoom", "-2", "a.bmp", "b.gif"}, -2, {}, {}, "a.bmp", "b.gif"},
        {{"--zoom=-4", "--move=-3,-4", "--nudge=+5,0", "a.bmp", "b.gif"}, -4, {-3, -4}, {5, 0}, "a.bmp", "b.gif"},
        {{"a.bmp", "--zoom", "1", "b.gif"}, 1, {}, {}, "a.bmp", "b.gif"},
        {{"--", "-in.jpg", "--zoom"}, 0, {}, {}, "-in.jpg", "--zoom"},
        {{"-", "-"}, 0, {}, {}, "-", "-"},
        {{"图片 1.JPG", "钟面 .gif"}, 0, {}, {}, "图片 1.JPG", "钟面 .gif"},
        {{"--dither", "a.bmp", "b.gif"}, 0, {}, {}, "a.bmp", "b.gif"},
        {{"a.bmp", "b.gif", "--dither", "--zoom", "1"}, 1, {}, {}, "a.bmp", "b.gif"},
        {{"--zoom", "-10", "--move", "-3,-4", "a.bmp", "b.gif"}, -10, {-3, -4}, {}, "a.bmp", "b.gif"},
        {{"a.bmp", "--", "-photo.gif"}, 0, {}, {}, "a.bmp", "-photo.gif"},
    };
    for (const ParseCase &c : cases) {
        const ExportJob::Arguments parsed = ExportJob::parse(c.arguments);
        const QString context = c.arguments.join(' ');
        ASSERT_EQ(parsed.action, Action::Export) << qPrintable(context) << ": " << qPrintable(parsed.error);
        EXPECT_EQ(parsed.options.zoomSteps, c.zoomSteps) << qPrintable(context);
        EXPECT_EQ(parsed.options.move, c.move) << qPrintable(context);
        EXPECT_EQ(parsed.options.nudge, c.nudge) << qPrintable(context);
        EXPECT_EQ(parsed.options.dither, c.arguments.contains("--dither")) << qPrintable(context);
        EXPECT_EQ(parsed.options.input, c.input) << qPrintable(context);
        EXPECT_EQ(parsed.options.output, c.output) << qPrintable(context);
    }
}

TEST(ExportJob, HelpAndVersionWinOverEverythingBefore)
{
    EXPECT_EQ(ExportJob::parse({"--help"}).action, Action::Help);
    EXPECT_EQ(ExportJob::parse({"a.bmp", "-h"}).action, Action::Help);
    EXPECT_EQ(ExportJob::parse({"--version", "--bogus"}).action, Action::Version);
}

TEST(ExportJob, RefusesBadArguments)
{
    const QStringList cases[] = {
        {},
        {"in.jpg"},
        {"in.jpg", "out.gif", "extra.gif"},
        {"--zoom", "in.jpg", "out.gif"},  // "in.jpg" is no number
        {"in.jpg", "out.gif", "--zoom"},  // no value at all
        {"--zoom", "1.5", "in.jpg", "out.gif"},
        {"--zoom", "99999999999", "in.jpg", "out.gif"},
        {"--move", "3", "in.jpg", "out.gif"},
        {"--move", "3,4,5", "in.jpg", "out.gif"},
        {"--move", "3,", "in.jpg", "out.gif"},
        {"--move", "1000001,0", "in.jpg", "out.gif"},
        {"--move", "0,-1000001", "in.jpg", "out.gif"},
        {"--move", "2147483647,0", "in.jpg", "out.gif"},
        {"--nudge", "a,b", "in.jpg", "out.gif"},
        {"--zoom", "1", "--zoom", "2", "in.jpg", "out.gif"},
        {"--scale", "2", "in.jpg", "out.gif"},
        {"-z", "in.jpg", "out.gif"},
        {"--dither=yes", "in.jpg", "out.gif"},  // a switch takes no value
        {"", "out.gif"},
        {"in.jpg", ""},
        // A name that begins with a dash is no bundle of short options
        // (-p -h -o ...): it is refused, never taken for --help.
        {"pic.png", "-photo.gif"},
        {"-shot.png", "out.gif"},
        {"-face.gif"},
        {"-hv"},
    };
    for (const QStringList &arguments : cases) {
        const ExportJob::Arguments parsed = ExportJob::parse(arguments);
        EXPECT_EQ(parsed.action, Action::Invalid) << qPrintable(arguments.join(' '));
        EXPECT_FALSE(parsed.error.isEmpty()) << qPrintable(arguments.join(' '));
    }
}

struct CommandRun {
    int exitCode;
    QString out;
    QString err;
};

CommandRun execute(const QStringList &arguments)
{
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    const int exitCode = ExportJob::execute(arguments, outStream, errStream);
    outStream.flush();
    errStream.flush();
    return {exitCode, out, err};
}

TEST(ExportJob, VersionHelpAndUsageErrors)
{
    EXPECT_EQ(execute({"--version"}).out, "tessaly-export 1.1.0\n");
    const CommandRun help = execute({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("--nudge KX,KY"));
    EXPECT_TRUE(help.out.contains("--dither "));

    const CommandRun usage = execute({"--zoom", "x", "in.jpg", "out.gif"});
    EXPECT_EQ(usage.exitCode, ExportJob::UsageError);
    EXPECT_TRUE(usage.out.isEmpty());
    EXPECT_EQ(usage.err.count('\n'), 1);
    EXPECT_TRUE(usage.err.startsWith("tessaly-export: "));
    // Qt's own words for the errors it finds, in Chinese too.
    EXPECT_EQ(execute({"in.jpg", "out.gif", "--zoom"}).err, "tessaly-export: “--zoom”之后缺少值。（见 --help）\n");
    // An unknown option is named as it was written, dashes and all.
    EXPECT_TRUE(execute({"-x", "in.jpg", "out.gif"}).err.contains("“-x”"));
    EXPECT_TRUE(execute({"--scale", "2", "in.jpg", "out.gif"}).err.contains("“--scale”"));
}

class ExportJobFiles : public ::testing::Test {
protected:
    QString path(const QString &name) const { return dir.filePath(name); }

    QString writePicture(const QString &name, const QImage &picture) const
    {
        EXPECT_TRUE(picture.save(path(name)));
        return path(name);
    }

    QTemporaryDir dir;
};

TEST_F(ExportJobFiles, WritesA216SquareGifWithATransparentOutside)
{
    const QString input = writePicture("photo.bmp", photoLikePicture({300, 225}, 1));
    const CommandRun run = execute({"--zoom", "2", input, path("face.gif")});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.err.isEmpty());
    const QImage face(path("face.gif"));
    ASSERT_EQ(face.size(), QSize(216, 216));
    EXPECT_EQ(qAlpha(face.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(face.pixel(108, 108)), 255);
}

TEST_F(ExportJobFiles, ControlBytesInANameAreShownEscaped)
{
    const QString planted = path("e\x1b]0;OWNED\a\x1b[2J.png");
    const CommandRun run = execute({planted, path("face.gif")});
    EXPECT_EQ(run.exitCode, ExportJob::UnreadableInput);
    EXPECT_FALSE(run.err.contains(QChar(0x1b))) << qPrintable(run.err);
    EXPECT_FALSE(run.err.contains(QChar(0x07))) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains("e\\e]0;OWNED\\a\\e[2J.png")) << qPrintable(run.err);

    const CommandRun usage = execute({"in.png", "out.gif", "extra\x1b[2J\n.gif"});
    EXPECT_EQ(usage.exitCode, ExportJob::UsageError);
    EXPECT_EQ(usage.err.count('\n'), 1) << qPrintable(usage.err);
    EXPECT_TRUE(usage.err.contains("extra\\e[2J\\n.gif")) << qPrintable(usage.err);
}

TEST_F(ExportJobFiles, UnreadableInputFailsWithoutTouchingTheOutput)
{
    QFile junk(path("junk.jpg"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    QFile old(path("old.gif"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old bytes");
    old.close();

    for (const QString &input : {path("junk.jpg"), path("missing.jpg")}) {
        const CommandRun run = execute({input, path("old.gif")});
        EXPECT_EQ(run.exitCode, ExportJob::UnreadableInput);
        EXPECT_TRUE(run.err.contains(input)) << qPrintable(run.err);
        EXPECT_EQ(run.err.count('\n'), 1) << qPrintable(run.err);
    }
    EXPECT_EQ(readFile(path("old.gif")), "old bytes");
}

// What reaches the process's standard error while the export runs.
QByteArray standardErrorOf(const std::function<void()> &run, const QString &capture)
{
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int file = ::open(QFile::encodeName(capture).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
    run();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    return readFile(capture);
}

// libtiff, libpng and Qt's reader each have words of their own for a cut
// file; the user gets the one line of tessaly-export.
TEST_F(ExportJobFiles, TheReadersOwnWarningsStayOffTheTerminal)
{
    for (const char *format : {"TIFF", "PNG"}) {
        SCOPED_TRACE(format);
        const QByteArray whole =
            readFile(writePicture(QStringLiteral("whole.") + format, photoLikePicture({64, 48}, 1)));
        const QString cut = path(QStringLiteral("cut.") + format);
        writeFile(cut, whole.left(whole.size() * 2 / 3));
        CommandRun run;
        const QByteArray terminal = standardErrorOf([&] { run = execute({cut, path("face.gif")}); }, path("stderr"));
        EXPECT_EQ(run.exitCode, ExportJob::UnreadableInput);
        EXPECT_EQ(run.err.count('\n'), 1) << qPrintable(run.err);
        EXPECT_EQ(terminal, "");
    }
}

// The extremes each option takes, alone and together: each export runs to
// its face (the sanitizer build catches any signed overflow on the way).
TEST_F(ExportJobFiles, TheExtremeValuesOfEveryOptionExport)
{
    const QString input = writePicture("photo.bmp", photoLikePicture({50, 40}, 1));
    const QStringList cases[] = {
        {"--move", "1000000,-1000000"},
        {"--move", "-1000000,1000000"},
        {"--zoom", "2147483647"},
        {"--zoom", "-2147483648"},
        {"--nudge", "2147483647,-2147483648"},
        {"--nudge", "-2147483648,2147483647"},
        {"--zoom", "2147483647", "--move", "1000000,1000000", "--nudge", "2147483647,2147483647"},
        {"--zoom", "-2147483648", "--move", "-1000000,-1000000", "--nudge", "-2147483648,-2147483648"},
    };
    for (const QStringList &options : cases) {
        const CommandRun run = execute(options + QStringList{input, path("face.gif")});
        EXPECT_EQ(run.exitCode, 0) << qPrintable(options.join(' ')) << ": " << qPrintable(run.err);
        EXPECT_EQ(QImage(path("face.gif")).size(), QSize(216, 216)) << qPrintable(options.join(' '));
    }
}

// Qt reads bytes that are not UTF-8 as U+FFFD: the name would stand for
// another file, so it is a usage error and nothing is read or written.
TEST_F(ExportJobFiles, NamesThatAreNotUtf8AreUsageErrors)
{
    const QString input = writePicture("photo.bmp", photoLikePicture({50, 40}, 1));
    const QString badInput = QString::fromLocal8Bit(QFile::encodeName(path("caf")) + "\xe9.bmp");
    const QString badOutput = QString::fromLocal8Bit(QFile::encodeName(path("caf")) + "\xe9-\xff.gif");
    for (const QStringList &arguments : {QStringList{badInput, path("face.gif")}, QStringList{input, badOutput}}) {
        const CommandRun run = execute(arguments);
        EXPECT_EQ(run.exitCode, ExportJob::UsageError) << qPrintable(run.err);
        EXPECT_TRUE(run.err.contains(QStringLiteral("文件名不是有效的 UTF-8 文字"))) << qPrintable(run.err);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"photo.bmp"});
}

// As root, folder permissions stop nothing; a path under a regular file
// cannot be created by anyone.
TEST_F(ExportJobFiles, OutputThatCannotBeWrittenFailsNamingIt)
{
    const QString input = writePicture("photo.bmp", photoLikePicture({50, 40}, 1));
    const QString output = path("photo.bmp/face.gif");
    const CommandRun run = execute({input, output});
    EXPECT_EQ(run.exitCode, ExportJob::NotWritten);
    EXPECT_TRUE(run.err.contains("face.gif")) << qPrintable(run.err);
    EXPECT_EQ(run.err.count('\n'), 1) << qPrintable(run.err);
}

// The window's way: the model driven as the view drives it (mouse positions
// in workspace pixels, keys one by one), then the save command.
TEST_F(ExportJobFiles, GivesTheSameBytesAsTheWindowForTheSameSteps)
{
    const QString input = writePicture("photo.bmp", photoLikePicture({300, 225}, 1));
    const QImage picture = PictureLoader::load(input).image;

    PictureDocument document;
    document.open(picture);
    WorkspaceModel &model = document.model();
    model.zoomIn();
    model.zoomIn();
    model.zoomIn();
    model.zoomOut();
    const QPointF pressAt(200, 190);
    model.mousePress(Qt::LeftButton, model.pictureTwipsAt(pressAt));
    model.mouseMove(model.pictureTwipsAt(pressAt + QPointF(-37, 21)));
    model.mouseRelease(Qt::LeftButton);
    for (const QPoint press : {QPoint(-1, 0), QPoint(-1, 0), QPoint(-1, 0), QPoint(0, 1)})
        model.moveBySteps(press.x(), press.y());

    QWidget owner;
    ScriptedDialogs dialogs;
    PictureDialogs pictureDialogs(dialogs, &owner);
    SaveCommand command(pictureDialogs, dialogs);
    dialogs.choose(path("window.gif"));
    command.run(&owner, document);

    const CommandRun run = execute({"--zoom", "2", "--move", "-37,21", "--nudge", "-3,1", input, path("export.gif")});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QByteArray window = readFile(path("window.gif"));
    ASSERT_FALSE(window.isEmpty());
    EXPECT_EQ(readFile(path("export.gif")), window);

    // And the placement mattered: unmoved, the file differs.
    ASSERT_EQ(execute({"--zoom", "2", input, path("still.gif")}).exitCode, 0);
    EXPECT_NE(readFile(path("still.gif")), window);
}

// A framed JPEG through the window's own open: its reduced levels decoded
// as the window decodes them, the deeper ones built from them, the save
// command; zoomed out to levels made of the deepest reduced one, and in.
class WindowCommands : public CommandsFixture {
protected:
    QString path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

TEST_F(WindowCommands, AFramedJpegGivesTheExportsBytesAtEveryZoom)
{
    const QString input = path("framed.jpg");
    ASSERT_TRUE(photoLikePicture({2400, 1800}, 5).save(input));
    ASSERT_TRUE(openEnds(commands, [&] { commands.openFile(input); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return document.levels().complete(); }));
    const auto expectSameFace = [&](int steps, int turns) {
        scripted.choose(path("window.gif"));
        save.run(&owner, document);
        QStringList arguments{"--zoom", QString::number(steps), "--rotate", QString::number(turns),
                              input,    path("export.gif")};
        if (document.faceColours() == FaceColours::Dithered)  // as the window was left
            arguments.prepend("--dither");
        const CommandRun run = execute(arguments);
        ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
        const QByteArray window = readFile(path("window.gif"));
        ASSERT_FALSE(window.isEmpty());
        EXPECT_EQ(readFile(path("export.gif")), window) << "zoom " << steps << ", turns " << turns;
    };
    const auto zoom = [&](int steps) {
        for (int step = 0; step < std::abs(steps); ++step)
            commands.toolClicked(steps > 0 ? WorkspaceCommands::ZoomInTool : WorkspaceCommands::ZoomOutTool);
    };
    for (const int steps : {0, -2, -3, 5, 2}) {
        commands.backToOpenPlace();
        zoom(steps);
        expectSameFace(steps, 0);
    }

    // Turned: the reduced levels decoded again, turned as the picture stands;
    // then an open refused: the levels let go for the open come back as they
    // were, turned.
    commands.backToOpenPlace();
    commands.turn(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !commands.turning(); }));
    zoom(-1);
    expectSameFace(-1, 1);
    const QString broken = path("broken.jpg");
    writeFile(broken, readFile(input).chopped(5000));
    EXPECT_FALSE(openEnds(commands, [&] { commands.openFile(broken); }));
    expectSameFace(-1, 1);
}

// Without --zoom a picture larger than the workspace is framed as the window
// opens it, and --zoom counts the steps from there; --rotate keeps the
// factor. A smaller picture keeps factor 1.
TEST(ExportJob, PlaceFramesALargePictureAndZoomsFromThere)
{
    const struct {
        QSize px;
        int zoom;
        int turns;
        float scale;
    } cases[] = {
        {{4000, 3000}, 0, 0, 0.09375f}, {{4000, 3000}, 1, 0, 0.125f},   {{4000, 3000}, 2, 0, 0.1875f},
        {{4000, 3000}, -1, 0, 0.0625f}, {{4000, 3000}, 0, 1, 0.09375f}, {{300, 225}, 0, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.px.width() << " x " << c.px.height() << ", zoom " << c.zoom);
        ExportOptions options;
        options.zoomSteps = c.zoom;
        options.turns = c.turns;
        WorkspaceModel model;
        ExportJob::place(model, c.px, options);
        EXPECT_EQ(model.picScale(), c.scale);
    }
}

// Zoom steps past the limits do nothing, as in the window; a huge count ends
// at once.
TEST(ExportJob, PlaceSkipsZoomStepsThatDoNothing)
{
    ExportOptions options;
    options.zoomSteps = -1000000000;
    WorkspaceModel model;
    ExportJob::place(model, QSize(300, 225), options);
    EXPECT_EQ(model.picScale(), 0.25f);
    // A photo goes on down the finer steps until it fits in the circle.
    ExportJob::place(model, QSize(4000, 3000), options);
    EXPECT_EQ(model.picScale(), 0.03125f);
    options.zoomSteps = 2000000000;
    ExportJob::place(model, QSize(300, 225), options);
    EXPECT_EQ(model.picScale(), 64.0f);
}

}  // namespace
