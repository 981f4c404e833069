#include "app/main_window.h"
#include "app/tool_button.h"
#include "app/tool_strip.h"
#include "app/workspace_view.h"
#include "cli/export_job.h"
#include "support/files.h"
#include "support/open_ends.h"
#include "support/photo_generator.h"
#include "support/scripted_dialogs.h"
#include "support/test_access.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The main job through the window as a person does it: tool clicks, a
// mouse drag on the picture, arrow keys wherever the focus is.
class MainJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        input = dir.filePath("照片 1.bmp");
        ASSERT_TRUE(photoLikePicture({640, 480}, 1).save(input));
    }

    void click(int tool) { QTest::mouseClick(TestAccess::toolStrip(window)->button(tool), Qt::LeftButton); }

    // A drag in one movement, positions in the workspace's inner pixels.
    void drag(QPoint from, QPoint to)
    {
        const QPoint inner = TestAccess::workspace(window)->contentsRect().topLeft();
        QTest::mousePress(TestAccess::workspace(window), Qt::LeftButton, {}, from + inner);
        QTest::mouseMove(TestAccess::workspace(window), to + inner);
        QTest::mouseRelease(TestAccess::workspace(window), Qt::LeftButton, {}, to + inner);
    }

    void key(Qt::Key key) { QTest::keyClick(window.windowHandle(), key); }

    QTemporaryDir dir;
    QString input;
    ScriptedDialogs dialogs;
    MainWindow window{dialogs};
};

// With dithering, as at first start (--dither), and without it (the tool
// off), each open starting the steps afresh.
TEST_F(MainJobTest, WindowAndExportWriteTheSameFaceForTheSameSteps)
{
    QByteArray faces[2];
    for (const bool dither : {true, false}) {
        SCOPED_TRACE(dither);
        if (!dither)
            click(WorkspaceCommands::DitherTool);
        const QString saved = dir.filePath(dither ? "window-dithered.gif" : "window.gif");
        dialogs.choose(input).choose(saved);
        openEnds(window, [&] { click(WorkspaceCommands::OpenTool); });
        click(WorkspaceCommands::ZoomInTool);
        click(WorkspaceCommands::ZoomInTool);
        drag({240, 210}, {200, 230});
        key(Qt::Key_Left);
        key(Qt::Key_Up);
        key(Qt::Key_Up);
        click(WorkspaceCommands::SaveTool);

        ASSERT_EQ(dialogs.notices().size(), dither ? 1u : 2u);
        EXPECT_EQ(dialogs.notices().back().title, QStringLiteral("已完成"));
        EXPECT_EQ(TestAccess::model(window).picScale(), 1.0f);  // framed at 0.5, two steps up

        const QString exported = dir.filePath("export.gif");
        QTextStream out(stdout), err(stderr);
        QStringList arguments{"--zoom", "2", "--move", "-40,20", "--nudge", "-1,-2", input, exported};
        if (dither)
            arguments.prepend("--dither");
        ASSERT_EQ(ExportJob::execute(arguments, out, err), 0);
        faces[dither] = readFile(saved);
        ASSERT_FALSE(faces[dither].isEmpty());
        EXPECT_EQ(faces[dither], readFile(exported));
    }
    EXPECT_NE(faces[0], faces[1]);
    click(WorkspaceCommands::DitherTool);  // on again, as the tests that follow start
}

// Turned in the window (Ctrl+R, Ctrl+L) and by --rotate, after the open and
// before the zoom: a picture the export reads whole, and JPEGs of which it
// decodes only the part the circle shows.
TEST_F(MainJobTest, TurnsInTheWindowAndRotateInTheExportWriteTheSameFace)
{
    const QString jpeg = dir.filePath("照片 2.jpg");
    ASSERT_TRUE(photoLikePicture({640, 480}, 2).save(jpeg, "JPEG", 90));
    const struct {
        QString input;
        int turns;
    } cases[] = {{input, 1}, {jpeg, -1}, {jpeg, 2}, {jpeg, 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.input.toStdString() << " turns " << c.turns);
        const QString saved = dir.filePath("turned.gif");
        dialogs.choose(c.input).choose(saved);
        openEnds(window, [&] { click(WorkspaceCommands::OpenTool); });
        for (int turn = 0; turn < std::abs(c.turns); ++turn) {
            const qint64 before = TestAccess::document(window).picture().cacheKey();
            QTest::keyClick(window.windowHandle(), c.turns > 0 ? Qt::Key_R : Qt::Key_L, Qt::ControlModifier);
            // The turn ends once the turned picture has its levels again.
            ASSERT_TRUE(QTest::qWaitFor([&] {
                const PictureDocument &document = TestAccess::document(window);
                return document.picture().cacheKey() != before && document.levels().complete();
            }));
        }
        click(WorkspaceCommands::ZoomInTool);
        key(Qt::Key_Left);
        click(WorkspaceCommands::SaveTool);

        const QString exported = dir.filePath("export.gif");
        QTextStream out(stdout), err(stderr);
        // The window dithers from its first start.
        const QStringList arguments{"--dither", "--rotate", QString::number(c.turns), "--zoom", "1", "--nudge", "-1,0",
                                    c.input,    exported};
        ASSERT_EQ(ExportJob::execute(arguments, out, err), 0);
        ASSERT_FALSE(readFile(saved).isEmpty());
        EXPECT_EQ(readFile(saved), readFile(exported));
    }
}

TEST_F(MainJobTest, ArrowKeysMoveThePictureWhereverTheFocusIsAndOnlyOnce)
{
    dialogs.choose(input);
    openEnds(window, [&] { click(WorkspaceCommands::OpenTool); });
    const float left = TestAccess::model(window).pictureRect().left();
    TestAccess::toolStrip(window)->button(WorkspaceCommands::ZoomInTool)->setFocus();
    key(Qt::Key_Right);
    EXPECT_EQ(TestAccess::model(window).pictureRect().left(), left + 50);
}

TEST_F(MainJobTest, OnlyAPressOnThePictureDragsIt)
{
    dialogs.choose(input);
    openEnds(window, [&] { click(WorkspaceCommands::OpenTool); });
    // Framed at 0.5, two steps up to factor 1 the 640 x 480 picture
    // overhangs the workspace, so (2, 2) lies on it; at 0.5 it does not.
    click(WorkspaceCommands::ZoomInTool);
    click(WorkspaceCommands::ZoomInTool);
    const QRectF before = TestAccess::model(window).pictureRect();
    drag({2, 2}, {100, 100});
    EXPECT_NE(TestAccess::model(window).pictureRect(), before);

    click(WorkspaceCommands::ZoomOutTool);
    click(WorkspaceCommands::ZoomOutTool);
    const QRectF small = TestAccess::model(window).pictureRect();
    drag({2, 2}, {100, 100});
    EXPECT_EQ(TestAccess::model(window).pictureRect(), small);
}

// Window events run between the encoder's rows, so a close can arrive mid-save: the
// file is still written whole, the success notice is skipped, and the
// window closes once the save is done.
TEST_F(MainJobTest, ACloseDuringASaveWaitsForTheFile)
{
    dialogs.choose(input).choose(dir.filePath("face.gif"));
    openEnds(window, [&] { click(WorkspaceCommands::OpenTool); });
    QObject::connect(&TestAccess::saveCommand(window), &SaveCommand::started, &window, [this] {
        QTest::mouseClick(window.findChild<QWidget *>("Image2"), Qt::LeftButton);
        EXPECT_TRUE(window.isVisible());
    });
    click(WorkspaceCommands::SaveTool);

    EXPECT_TRUE(QImage(dir.filePath("face.gif")).size() == QSize(216, 216));
    EXPECT_TRUE(dialogs.notices().empty());
    EXPECT_FALSE(window.isVisible());
}

TEST_F(MainJobTest, ASaveWithoutACloseKeepsTheWindow)
{
    dialogs.choose(input).choose(dir.filePath("face.gif"));
    openEnds(window, [&] { click(WorkspaceCommands::OpenTool); });
    click(WorkspaceCommands::SaveTool);
    ASSERT_EQ(dialogs.notices().size(), 1u);
    EXPECT_EQ(dialogs.notices()[0].title, QStringLiteral("已完成"));
    EXPECT_TRUE(window.isVisible());
}

// A dialog opened by a shortcut takes the mouse, so the drag it interrupts
// ends there: afterwards the picture no longer follows the pointer.
TEST_F(MainJobTest, AShortcutEndsADragInProgress)
{
    dialogs.choose(input).cancel();
    openEnds(window, [&] { click(WorkspaceCommands::OpenTool); });
    const QPoint inner = TestAccess::workspace(window)->contentsRect().topLeft();
    QTest::mousePress(TestAccess::workspace(window), Qt::LeftButton, {}, QPoint(240, 210) + inner);
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(dialogs.files().size(), 2u);  // the open dialog came, and was cancelled
    const QRectF before = TestAccess::model(window).pictureRect();
    QTest::mouseMove(TestAccess::workspace(window), QPoint(200, 200) + inner);
    EXPECT_EQ(TestAccess::model(window).pictureRect(), before);
    EXPECT_FALSE(TestAccess::model(window).dragging());
}

}  // namespace
