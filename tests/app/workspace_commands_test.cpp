/*
 * Drives WorkspaceCommands by tool numbers and file paths, with scripted answers in place of real
 * dialogs, and reads the outcome from the document, its model and signal counts. An open is
 * asynchronous: openFile starts it, a part may be shown early, the picture appears, its reduced
 * levels follow, and openFinished reports the result. Tests that need the result wait for it
 * through openEnds. Other cases cover the guard before a first picture and commands that arrive
 * during a save or another open. Unchanged state is proved by comparing snapshots taken before the
 * action.
 */
#include "app/workspace_commands.h"

#include "support/commands_fixture.h"
#include "support/files.h"
#include "support/heif_files.h"
#include "support/open_ends.h"
#include "support/photo_generator.h"
#include "support/pictures.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Kind = ScriptedDialogs::Call::Kind;
using Tool = WorkspaceCommands::Tool;

const QString GuardText = "您未载入任何图片，请先加载你要处理的图片。";
const QRectF StartRect(-1920, -120, 2055, 2055);

// Gives each test three fresh files: a picture to open, one of another size, and one with a
// picture's name but text inside. The spies count from the start of the test, so a test interested
// in one step clears them first.
class WorkspaceCommandsTest : public CommandsFixture {
protected:
    WorkspaceCommandsTest()
    {
        QImage small(300, 225, QImage::Format_RGB32);
        small.fill(Qt::red);
        small.save(photo, "BMP");
        QImage other(101, 33, QImage::Format_RGB32);
        other.fill(Qt::blue);
        other.save(otherPhoto, "JPEG");
        // The file closes when this object is destroyed at the end of the constructor, which
        // flushes the text to disk before a test reads it.
        QFile text(broken);
        text.open(QIODevice::WriteOnly);
        text.write("no picture here");
    }

    // Must stay above the paths: members are initialised in declaration order, and the paths are
    // built from dir.
    QTemporaryDir dir;
    const QString photo = dir.filePath("photo.bmp");
    const QString otherPhoto = dir.filePath("other.jpg");
    const QString broken = dir.filePath("broken.jpg");

    QSignalSpy changed{&commands, &WorkspaceCommands::changed};
    QSignalSpy saveRequested{&commands, &WorkspaceCommands::saveRequested};
    QSignalSpy aboutRequested{&commands, &WorkspaceCommands::aboutRequested};
};

TEST_F(WorkspaceCommandsTest, OpenShowsThePictureCentredAtFactorOne)
{
    openDirectly(photo);
    ASSERT_EQ(scripted.calls.size(), 1u);
    EXPECT_EQ(scripted.calls[0].request.title, "载入图片文件");
    EXPECT_EQ(scripted.calls[0].owner, &owner);
    EXPECT_TRUE(model.picLoaded());
    // 15 units per pixel: 300 x 15 = 4500 and 225 x 15 = 3375. The centre is (1372.5 + 2250,
    // 1522.5 + 1687.5) = (3622.5, 3210).
    EXPECT_EQ(model.pictureRect(), QRectF(1372.5, 1522.5, 4500, 3375));
    EXPECT_TRUE(model.moveMode());
    EXPECT_EQ(document.picture().size(), QSize(300, 225));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(WorkspaceCommandsTest, GuardTellsTheUserThenOpensInsteadOfTheTool)
{
    for (const int tool : {Tool::SaveTool, Tool::ZoomInTool, Tool::ZoomOutTool, Tool::MoveTool}) {
        SCOPED_TRACE(tool);
        // New objects for each tool, hiding the fixture's: the open at the end of a round loads a
        // picture, which would lift the guard for the next tool.
        ScriptedDialogs scripted;
        PictureDocument document;
        const WorkspaceModel &model = document.model();
        PictureDialogs pictureDialogs(scripted, &owner);
        SaveCommand save(pictureDialogs, scripted);
        WorkspaceCommands commands(document, save, pictureDialogs, scripted, &owner);
        QSignalSpy saveRequested(&commands, &WorkspaceCommands::saveRequested);
        scripted.choose(photo);

        EXPECT_TRUE(openEnds(commands, [&] { commands.toolClicked(tool); }));

        ASSERT_EQ(scripted.calls.size(), 2u);
        EXPECT_EQ(scripted.calls[0].kind, Kind::Notice);
        EXPECT_EQ(scripted.calls[0].owner, &owner);
        EXPECT_EQ(scripted.calls[0].title, "提示");
        EXPECT_EQ(scripted.calls[0].text, GuardText);
        EXPECT_EQ(scripted.calls[1].kind, Kind::File);
        EXPECT_EQ(scripted.calls[1].request.title, "载入图片文件");
        // Opened, and the clicked tool did not run: centred at factor 1.
        EXPECT_TRUE(model.picLoaded());
        EXPECT_EQ(model.picScale(), 1.0f);
        EXPECT_EQ(model.pictureRect(), QRectF(1372.5, 1522.5, 4500, 3375));
        EXPECT_EQ(saveRequested.count(), 0);
    }
}

TEST_F(WorkspaceCommandsTest, CancelledGuardKeepsGuarding)
{
    for (const int tool : {Tool::SaveTool, Tool::ZoomInTool, Tool::ZoomOutTool, Tool::MoveTool}) {
        scripted.cancel();
        commands.toolClicked(tool);
    }
    EXPECT_EQ(scripted.notices().size(), 4u);
    EXPECT_EQ(scripted.files().size(), 4u);
    // A model never touched serves as the reference, so all that the snapshot covers must still be
    // at its starting value.
    EXPECT_EQ(workspaceState(model), workspaceState(WorkspaceModel()));
    EXPECT_TRUE(document.picture().isNull());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(saveRequested.count(), 0);
}

TEST_F(WorkspaceCommandsTest, OpenAndHelpAreNeverGuarded)
{
    scripted.cancel();
    commands.toolClicked(Tool::OpenTool);
    commands.toolClicked(Tool::HelpTool);
    ASSERT_EQ(scripted.calls.size(), 1u);
    EXPECT_EQ(scripted.calls[0].kind, Kind::File);
    EXPECT_EQ(aboutRequested.count(), 1);
}

TEST_F(WorkspaceCommandsTest, UnreadableFileBeforeAnyPictureLeavesTheGuardInPlace)
{
    openDirectly(broken);
    ASSERT_EQ(scripted.notices().size(), 1u);
    EXPECT_EQ(scripted.notices()[0].title, "打开失败");
    EXPECT_TRUE(scripted.notices()[0].failure);
    EXPECT_TRUE(scripted.notices()[0].text.startsWith("无法读取图片文件：" + broken + "\n"));
    EXPECT_EQ(workspaceState(model), workspaceState(WorkspaceModel()));
    EXPECT_TRUE(document.picture().isNull());
    EXPECT_EQ(changed.count(), 0);

    scripted.cancel();
    commands.toolClicked(Tool::ZoomInTool);
    // The failure notice comes first in the list, so the guard's own is the last.
    EXPECT_EQ(scripted.notices().back().text, GuardText);
}

TEST_F(WorkspaceCommandsTest, UnreadableFileKeepsThePicturePlaceAndZoom)
{
    openDirectly(photo);
    // Zoom and position are moved off their defaults so that a reset to the starting state can't
    // pass for an untouched one.
    commands.toolClicked(Tool::ZoomInTool);
    model.moveBySteps(0, 1);
    const auto before = workspaceState(model);
    // QImage's cache key changes when the image is modified or another takes its place, so an
    // equal key means the very same picture.
    const qint64 pictureBefore = document.picture().cacheKey();
    changed.clear();

    openDirectly(broken);
    EXPECT_EQ(scripted.notices().size(), 1u);
    EXPECT_EQ(workspaceState(model), before);
    EXPECT_EQ(document.picture().cacheKey(), pictureBefore);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(openEnds(commands, [&] { commands.openFile(dir.filePath("missing.bmp")); }));
    EXPECT_EQ(workspaceState(model), before);
}

TEST_F(WorkspaceCommandsTest, SecondOpenAfterZoomingIsCentredAtItsOwnSize)
{
    openDirectly(photo);
    commands.toolClicked(Tool::ZoomInTool);
    commands.toolClicked(Tool::ZoomInTool);
    openDirectly(otherPhoto);
    EXPECT_EQ(model.picScale(), 1.0f);
    // 101 x 15 = 1515 and 33 x 15 = 495, about the same centre as the first picture: (2865 +
    // 757.5, 2962.5 + 247.5) = (3622.5, 3210).
    EXPECT_EQ(model.pictureRect(), QRectF(2865, 2962.5, 1515, 495));
    EXPECT_EQ(document.picture().size(), QSize(101, 33));
    EXPECT_TRUE(scripted.notices().empty());
}

TEST_F(WorkspaceCommandsTest, CancelledOpenChangesNothing)
{
    openDirectly(photo);
    commands.toolClicked(Tool::ZoomInTool);
    const auto before = workspaceState(model);
    changed.clear();
    scripted.cancel();
    commands.toolClicked(Tool::OpenTool);
    EXPECT_EQ(workspaceState(model), before);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(WorkspaceCommandsTest, ToolsActDirectlyOnceAPictureIsLoaded)
{
    openDirectly(photo);
    changed.clear();
    struct Step {
        int tool;
        float scaleAfter;
        int changes, saves, abouts;
    };
    // The rows build on one another: the factor runs 1, 1.25, 1, 0.75, 0.5, 0.25 and stays there,
    // so their order matters. The counts are for one step alone, as the spies are cleared before
    // each.
    const Step steps[] = {
        {Tool::ZoomInTool, 1.25f, 1, 0, 0},
        {Tool::ZoomOutTool, 1, 1, 0, 0},
        {Tool::ZoomOutTool, 0.75f, 1, 0, 0},
        {Tool::ZoomOutTool, 0.5f, 1, 0, 0},
        {Tool::ZoomOutTool, 0.25f, 1, 0, 0},
        {Tool::ZoomOutTool, 0.25f, 0, 0, 0},  // at the floor: nothing
        {Tool::MoveTool, 0.25f, 0, 0, 0},  // move mode already on
        {Tool::SaveTool, 0.25f, 0, 1, 0},
        {Tool::HelpTool, 0.25f, 0, 0, 1},
        {Tool::DitherTool, 0.25f, 1, 0, 0},  // on
        {Tool::DitherTool, 0.25f, 1, 0, 0},  // and off again
        {7, 0.25f, 0, 0, 0},  // no such button
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.tool);
        changed.clear();
        saveRequested.clear();
        aboutRequested.clear();
        commands.toolClicked(s.tool);
        EXPECT_EQ(model.picScale(), s.scaleAfter);
        EXPECT_EQ(changed.count(), s.changes);
        EXPECT_EQ(saveRequested.count(), s.saves);
        EXPECT_EQ(aboutRequested.count(), s.abouts);
    }
    EXPECT_EQ(scripted.calls.size(), 1u);  // the first open's dialog alone
}

// Dithering is on at first start, needs no picture, and the next run starts
// with it as this one left it.
TEST_F(WorkspaceCommandsTest, DitheringTogglesWithoutAPictureAndIsKept)
{
    EXPECT_EQ(document.faceColours(), FaceColours::Dithered);
    for (const auto colours : {FaceColours::Nearest, FaceColours::Dithered}) {
        changed.clear();
        commands.toolClicked(Tool::DitherTool);
        EXPECT_EQ(document.faceColours(), colours);
        EXPECT_EQ(changed.count(), 1);
        // A second document with its own commands plays the next start. Nearest differs from the
        // first-start value, so it can appear here only if the toggle stored it outside the first
        // document.
        PictureDocument nextRun;
        const WorkspaceCommands nextCommands{nextRun, save, pictureDialogs, scripted, &owner};
        EXPECT_EQ(nextRun.faceColours(), colours);
    }
    EXPECT_TRUE(scripted.calls.empty());
    EXPECT_FALSE(model.picLoaded());
}

TEST_F(WorkspaceCommandsTest, EveryCommandIsIgnoredWhileASaveRuns)
{
    openDirectly(photo);
    const auto before = workspaceState(model);
    const FaceColours colours = document.faceColours();
    // The handler runs inside save.run, while the save is in progress. The clicks must be neither
    // acted on nor kept for later, as the checks come after the save has ended.
    QObject::connect(&save, &SaveCommand::started, [&] {
        for (const int tool : {0, 1, 2, 3, 4, 5, 6})
            commands.toolClicked(tool);
        EXPECT_FALSE(commands.openFile(otherPhoto));
    });
    scripted.choose(dir.filePath("face.gif"));
    save.run(&owner, document);
    EXPECT_EQ(workspaceState(model), before);
    EXPECT_EQ(document.faceColours(), colours);
    EXPECT_EQ(scripted.files().size(), 2u);  // the open's and the save's dialogs alone
    EXPECT_EQ(saveRequested.count() + aboutRequested.count(), 0);

    commands.toolClicked(Tool::ZoomInTool);
    EXPECT_EQ(model.picScale(), 1.25f);
}

// While a picture is read the tools wait; a cancel ends the open with the
// workspace as it was, and the picture read never shows.
TEST_F(WorkspaceCommandsTest, ToolsWaitForAnOpenAndACancelKeepsTheWorkspace)
{
    openDirectly(photo);
    commands.toolClicked(Tool::ZoomInTool);
    const auto before = workspaceState(model);
    const qint64 pictureBefore = document.picture().cacheKey();
    changed.clear();
    QSignalSpy finished(&commands, &WorkspaceCommands::openFinished);

    // True means only that the open has begun; the next one is refused until this one ends.
    ASSERT_TRUE(commands.openFile(otherPhoto));
    EXPECT_TRUE(commands.opening());
    EXPECT_FALSE(commands.openFile(photo));
    for (const int tool : {0, 1, 2, 3, 4, 6})
        commands.toolClicked(tool);
    commands.cancelOpen();
    EXPECT_FALSE(commands.opening());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished.first().first().toBool());
    // Gives the event loop time to deliver a late result of the cancelled read, which must then be
    // dropped.
    QTest::qWait(200);
    EXPECT_EQ(workspaceState(model), before);
    EXPECT_EQ(document.picture().cacheKey(), pictureBefore);
    EXPECT_EQ(changed.count() + saveRequested.count() + aboutRequested.count(), 0);
    EXPECT_EQ(scripted.calls.size(), 1u);
}

// Once the picture shows, a cancel leaves its reduced levels to come: the
// save draws from them as tessaly-export does.
TEST_F(WorkspaceCommandsTest, ACancelOnceThePictureShowsKeepsItsReducedLevels)
{
    const QString framed = dir.filePath("framed.jpg");
    ASSERT_TRUE(photoLikePicture({2400, 1800}, 5).save(framed, "JPEG"));
    // The zero timer lets the emission of changed finish first, so the cancel arrives on a later
    // turn of the event loop, after the picture is shown.
    QObject::connect(&commands, &WorkspaceCommands::changed,
                     [&] { QTimer::singleShot(0, &commands, [&] { commands.cancelOpen(); }); });
    EXPECT_TRUE(openEnds(commands, [&] { commands.openFile(framed); }));
    EXPECT_EQ(document.levels().depth(), 3);
}

// A large JPEG shows the part the workspace shows while the whole is read:
// the same pixels where the picture will lie; refused in the end, that part
// goes again and the workspace is as it was. Panoramas, as framed they
// still overhang the workspace.
TEST_F(WorkspaceCommandsTest, ALargeJpegShowsItsEarlyPartUntilTheWholeIsRead)
{
    const QString large = dir.filePath("large.jpg");
    ASSERT_TRUE(photoLikePicture({3200, 600}, 4).save(large, "JPEG"));
    QSignalSpy shown(&commands, &WorkspaceCommands::earlyPictureShown);
    QSignalSpy gone(&commands, &WorkspaceCommands::earlyPictureGone);
    // Checked inside the signal: the early part must be gone before the open is reported as
    // finished. This holds for both opens, as gone is cleared between them.
    QObject::connect(&commands, &WorkspaceCommands::openFinished, [&] { EXPECT_EQ(gone.count(), 1); });
    ASSERT_TRUE(openEnds(commands, [&] { commands.openFile(large); }));
    ASSERT_EQ(shown.count(), 1);
    const auto early = shown.first().at(0).value<PictureLevels>();
    EXPECT_EQ(shown.first().at(1).toRectF(), model.pictureRect());
    EXPECT_EQ(early.size(), QSize(3200, 600));
    // Of the reduced level the framed view draws: the very pixels it shows next.
    int held = 0;
    // Skips levels without pixels. The early picture holds none at full size, so the first level
    // with any must be at least 1; running past depth() means there is none, which the assertions
    // below catch before source(held) is used.
    while (held <= early.depth() && early.source(held).pixels.isNull())
        ++held;
    ASSERT_GE(held, 1);
    ASSERT_LE(held, early.depth());
    const PictureLevels::Source &look = early.source(held);
    // origin places the early pixels within their level; the same rectangle cut from the finished
    // level must match exactly, so nothing shifts or changes when the whole takes over.
    EXPECT_EQ(look.pixels, document.levels().source(held).pixels.copy(QRect(look.origin, look.pixels.size())));

    // Damaged below the part shown, which a tall picture leaves room for.
    const QString tall = dir.filePath("tall.jpg");
    ASSERT_TRUE(photoLikePicture({600, 3200}, 4).save(tall, "JPEG"));
    QByteArray bytes = readFile(tall);
    // Overwrites 64 bytes from nine tenths on: in a file of 100000 bytes, 90000 to 90063. The data
    // before them stays whole, so the part is shown before the picture is refused.
    for (qsizetype i = bytes.size() * 9 / 10; i < bytes.size() * 9 / 10 + 64; ++i)
        bytes[i] = char(0xff);
    const QString damaged = dir.filePath("damaged.jpg");
    writeFile(damaged, bytes);
    // By now the panorama is open, so a refusal must bring back that picture and its place.
    const auto before = workspaceState(model);
    const qint64 pictureBefore = document.picture().cacheKey();
    shown.clear();
    gone.clear();
    EXPECT_FALSE(openEnds(commands, [&] { commands.openFile(damaged); }));
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(gone.count(), 1);
    EXPECT_EQ(workspaceState(model), before);
    EXPECT_EQ(document.picture().cacheKey(), pictureBefore);
}

// A HEIC with a thumbnail shows the thumbnail, scaled to where the picture
// will lie, while the whole is decoded.
TEST_F(WorkspaceCommandsTest, AHeicShowsItsThumbnailUntilTheWholeIsDecoded)
{
    const QImage photo = photoLikePicture({1280, 960}, 4);
    HeifFile file{heif_compression_HEVC, photo};
    file.thumbnail = 160;
    const QString path = dir.filePath("thumbnail.heic");
    writeFile(path, file.bytes());
    QSignalSpy shown(&commands, &WorkspaceCommands::earlyPictureShown);
    ASSERT_TRUE(openEnds(commands, [&] { commands.openFile(path); }));
    ASSERT_EQ(shown.count(), 1);
    const auto early = shown.first().at(0).value<PictureLevels>();
    EXPECT_EQ(shown.first().at(1).toRectF(), model.pictureRect());
    EXPECT_EQ(early.size(), QSize(1280, 960));
    // The place of the early pixels in full-size coordinates, used below to cut the same area from
    // the finished picture.
    const QRect part(early.origin(), early.picture().size());
    ASSERT_FALSE(part.isEmpty());
    // A blurred look: near the picture's colours, a block's mean at a time.
    const QSize blocks = early.picture().size() / 64;
    const QImage look = early.picture().scaled(blocks, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage whole = document.picture().copy(part).scaled(blocks, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LE(largestChannelDifference(look, whole), 40);
}

TEST_F(WorkspaceCommandsTest, OpenFileTakesAPathWithoutTheDialog)
{
    // The inner check is that the open was accepted, the outer that it ended with the picture
    // loaded.
    EXPECT_TRUE(openEnds(commands, [&] { EXPECT_TRUE(commands.openFile(otherPhoto)); }));
    EXPECT_TRUE(scripted.calls.empty());
    EXPECT_TRUE(model.picLoaded());
    EXPECT_EQ(document.picture().size(), QSize(101, 33));
    // Shown, then shown with its reduced levels.
    EXPECT_EQ(changed.count(), 2);
}

}  // namespace
