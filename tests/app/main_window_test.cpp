/*
 * Drives the main window with simulated mouse and keyboard input and checks what a user or screen
 * reader would find: places, tips, the window's shape, press looks, drags, focus and the dithering
 * setting. The fixture gives each test its own shown window over scripted dialogs, so an answer
 * that a dialog needs is queued before the click that brings it up. TestAccess reaches the model,
 * document, strip and workspace behind the widgets. The dithering setting is kept in a file that
 * outlives a window, so tests that toggle it leave it as they found it.
 */
#include "app/key_table.h"
#include "app/main_window.h"
#include "app/tool_button.h"
#include "app/tool_strip.h"
#include "app/window_skin.h"
#include "app/workspace_view.h"
#include "support/files.h"
#include "support/open_ends.h"
#include "support/photo_generator.h"
#include "support/scripted_dialogs.h"
#include "support/test_access.h"
#include "tessaly_config.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Looks the widget up by object name. A missing one is reported under its name and comes back
    // as null, and the test goes on.
    QWidget *element(const char *name) const
    {
        auto *widget = window.findChild<QWidget *>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    ToolButton *tool(int index) const { return TestAccess::toolStrip(window)->button(index); }

    // Declared before the window, which is built with a reference to it: members are destroyed in
    // reverse order, so the dialogs outlast the window.
    ScriptedDialogs dialogs;
    MainWindow window{dialogs};
};

TEST_F(MainWindowTest, WindowOpensBorderlessAtItsPlace)
{
    EXPECT_EQ(window.objectName(), "mainfrm");
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tessaly - Quorvane组件"));
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.geometry(), QRect(141, 146, 502, 502));
    // Its icon comes once it has painted.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window.windowIcon().isNull(); }));
}

// Twips divided by 15, halves to even: Image3's top 70 -> 5, PTool 140, 500 -> 9, 33.
TEST_F(MainWindowTest, ElementsLieAtTheirPixelRects)
{
    const std::pair<const char *, QRect> cases[] = {
        {"Image3", {8, 5, 24, 24}},  {"Image1", {440, 5, 20, 20}}, {"Image2", {464, 5, 20, 20}},
        {"PTool", {9, 33, 474, 25}}, {"PRoot", {6, 64, 483, 428}}, {"Tool0", {8, 0, 24, 24}},
        {"Tool1", {40, 0, 24, 24}},  {"Tool2", {88, 0, 24, 24}},   {"Tool3", {120, 0, 24, 24}},
        {"Tool4", {176, 0, 24, 24}}, {"Tool5", {220, 0, 24, 24}},  {"Tool6", {264, 0, 24, 24}},
    };
    // geometry() counts from the corner of the widget's parent, not from the window's, so the
    // rects are not all in one coordinate system.
    for (const auto &[name, rect] : cases)
        EXPECT_EQ(element(name)->geometry(), rect) << name;

    auto *title = static_cast<QLabel *>(element("Label1"));
    EXPECT_EQ(title->pos(), QPoint(37, 7));
    // The title has no fixed rect in the table above because its size follows from its text and
    // font, which differ between systems; its position is fixed.
    EXPECT_EQ(title->size(), title->sizeHint());
    EXPECT_EQ(title->text(), window.windowTitle());
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(title->font().pointSizeF(), 12);
}

// The tip names the tool's key; screen readers get the bare name.
TEST_F(MainWindowTest, ToolsCarryTheirTipsWithTheirKeys)
{
    // Tool 4 has no key, so its tip is the bare name, with no brackets after it.
    const struct {
        int index;
        QString name;
        QString tip;
    } cases[] = {
        {0, "打开", "打开 (Ctrl+O)"}, {1, "保存", "保存 (Ctrl+S)"}, {2, "放大", "放大 (Ctrl++)"},
        {3, "缩小", "缩小 (Ctrl+-)"}, {4, "移动图片", "移动图片"},  {5, "色彩抖动", "色彩抖动 (Ctrl+D)"},
        {6, "帮助", "帮助 (F1)"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(tool(c.index)->toolTip(), c.tip) << c.index;
        EXPECT_EQ(tool(c.index)->accessibleName(), c.name) << c.index;
        EXPECT_EQ(tool(c.index)->property("index").toInt(), c.index);
    }
}

TEST_F(MainWindowTest, ShapeLeavesTheCornersAndStripsOut)
{
    const QRegion shape = window.mask();
    EXPECT_EQ(shape, WindowSkin::mask(window.size()));
    // The window is 502 x 502, but at mid-height the shape ends after column 495 and at mid-width
    // after row 497. That leaves six columns out at the right and four rows at the bottom, besides
    // the corners.
    for (QPoint out : {QPoint(0, 0), QPoint(495, 0), QPoint(0, 497), QPoint(495, 497), QPoint(496, 250),
                       QPoint(501, 10), QPoint(250, 498), QPoint(250, 501), QPoint(501, 501)})
        EXPECT_FALSE(shape.contains(out)) << out.x() << "," << out.y();
    // These points pair with the ones above: (495, 250) is in and (496, 250) is out, so an edge
    // that shifts by one pixel fails.
    for (QPoint in : {QPoint(20, 0), QPoint(0, 20), QPoint(250, 250), QPoint(495, 250), QPoint(250, 497)})
        EXPECT_TRUE(shape.contains(in)) << in.x() << "," << in.y();
}

TEST_F(MainWindowTest, PressLookLastsWhileAnyButtonIsDown)
{
    // Index 4, the move tool, is left out: its border shows the mode and not the press, as the
    // next test checks.
    for (int index : {0, 1, 2, 3, 5, 6}) {
        for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
            ToolButton *t = tool(index);
            QTest::mousePress(t, button);
            EXPECT_TRUE(t->borderShown()) << index << " " << button;
            // The press ends with the pointer away from the button. The
            // dithering tool's border stays: dithering is on at first start.
            QTest::mouseRelease(t, button, {}, QPoint(-30, 40));
            EXPECT_EQ(t->borderShown(), index == ToolStrip::DitherTool) << index << " " << button;
        }
    }
}

TEST_F(MainWindowTest, MoveToolBorderShowsTheModeOnly)
{
    ToolButton *move = tool(ToolStrip::MoveTool);
    dialogs.cancel();  // the click meets the guard: no picture yet
    QTest::mousePress(move, Qt::LeftButton);
    EXPECT_FALSE(move->borderShown());
    QTest::mouseRelease(move, Qt::LeftButton);

    // Set on the strip directly, since a click on the tool would meet the guard again while no
    // picture is loaded. The right click that follows must leave the mode's border alone.
    TestAccess::toolStrip(window)->setMoveMode(true);
    QTest::mouseClick(move, Qt::RightButton);
    EXPECT_TRUE(move->borderShown());
    TestAccess::toolStrip(window)->setMoveMode(false);
    EXPECT_FALSE(move->borderShown());
}

// Dithering is a toggle that needs no picture, on at first start: its border
// shows it on, besides the press look, and a window opened later starts with
// it as it was left: the file named for the application's id holds it at
// once.
TEST_F(MainWindowTest, DitherToolTogglesItsBorderAndIsKeptForTheNextRun)
{
    ToolButton *dither = tool(ToolStrip::DitherTool);
    EXPECT_TRUE(dither->borderShown());
    EXPECT_EQ(TestAccess::document(window).faceColours(), FaceColours::Dithered);
    // Off first, then on: the second round puts the kept setting back to what the other tests
    // expect at their start.
    for (const bool on : {false, true}) {
        QTest::mouseClick(dither, Qt::LeftButton);
        EXPECT_EQ(dither->borderShown(), on);
        EXPECT_EQ(TestAccess::document(window).faceColours() == FaceColours::Dithered, on);
        const QString kept = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                             QStringLiteral("/%1.conf").arg(QLatin1String(tessaly::DesktopId));
        EXPECT_TRUE(readFile(kept).contains(on ? "dithering=true" : "dithering=false")) << qPrintable(kept);
        // The second window is built while the first is still open, so it can take the setting
        // from nothing but what the click has already stored. It gets its own dialogs, leaving the
        // first window's list of calls untouched.
        ScriptedDialogs nextDialogs;
        const MainWindow nextRun(nextDialogs);
        EXPECT_EQ(TestAccess::toolStrip(nextRun)->button(ToolStrip::DitherTool)->borderShown(), on);
        EXPECT_EQ(TestAccess::document(nextRun).faceColours() == FaceColours::Dithered, on);
    }
    EXPECT_TRUE(dialogs.calls.empty());
}

// A press on the workspace while a picture is read drags the picture once it
// is shown, as long as the button is still held then; a press let go before
// drags nothing.
TEST_F(MainWindowTest, APressDuringAnOpenDragsOnceThePictureIsShown)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(photoLikePicture({900, 700}, 3).save(path));
    WorkspaceView *workspace = TestAccess::workspace(window);
    // Mouse positions count from the widget's outer corner, so the top left of its contents is
    // added to reach a point given in inner pixels.
    const QPoint centre = QPoint(240, 212) + workspace->contentsRect().topLeft();
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held);
        const bool shown = openEnds(window, [&] {
            EXPECT_TRUE(window.openPicture(path));
            // Sent straight after openPicture, before control goes back to wait for the end of the
            // open, so the press arrives while the picture is still being read.
            QTest::mousePress(workspace, Qt::LeftButton, {}, centre);
            if (!held)
                QTest::mouseRelease(workspace, Qt::LeftButton, {}, centre);
        });
        ASSERT_TRUE(shown);
        // Taken afresh in each round, after the picture is shown, so the difference below holds
        // the drag alone and not the placing done by the open.
        const QPointF before = TestAccess::model(window).pictureRect().topLeft();
        QTest::mouseMove(workspace, centre + QPoint(30, -20));
        QTest::mouseRelease(workspace, Qt::LeftButton, {}, centre + QPoint(30, -20));
        const QPointF moved = TestAccess::model(window).pictureRect().topLeft() - before;
        // The model counts 15 units to a pixel: 30 pixels right is 450 and 20 pixels up is -300.
        // In the round without a held button the same movement must give nothing.
        EXPECT_EQ(moved, held ? QPointF(450, -300) : QPointF(0, 0));
    }
}

TEST_F(MainWindowTest, OnlyALeftPressAndReleaseOnTheButtonClicks)
{
    QSignalSpy clicks(TestAccess::toolStrip(window), &ToolStrip::toolClicked);
    dialogs.cancel();  // the one click meets the guard: no picture yet
    // The button is 24 pixels wide, so a release at x = 30 lies outside it and takes the click
    // back, while one at (12, 12) is inside.
    const struct {
        Qt::MouseButton button;
        QPoint releaseAt;
        bool clicks;
    } cases[] = {
        {Qt::LeftButton, {12, 12}, true},
        {Qt::LeftButton, {30, 12}, false},
        {Qt::RightButton, {12, 12}, false},
        {Qt::MiddleButton, {12, 12}, false},
    };
    for (const auto &c : cases) {
        clicks.clear();
        QTest::mousePress(tool(2), c.button, {}, {12, 12});
        QTest::mouseRelease(tool(2), c.button, {}, c.releaseAt);
        // Stops the test on a wrong count, because the check below takes the first signal from the
        // list and needs one to be there.
        ASSERT_EQ(clicks.size(), c.clicks ? 1 : 0) << c.button << " " << c.releaseAt.x();
        if (c.clicks) {
            EXPECT_EQ(clicks.front().front().toInt(), 2);
        }
    }
}

// With no window manager (offscreen has none) the window follows the pointer
// itself, keeping the press point under it.
TEST_F(MainWindowTest, DragFromTitleOrBareSkinMovesTheWindow)
{
    const struct {
        const char *name;  // nullptr: the window's own surface
        QPoint press;
        Qt::MouseButtons held;
        bool moves;
    } cases[] = {
        {"Label1", {5, 5}, Qt::LeftButton, true},
        {"Image3", {5, 5}, Qt::LeftButton, true},
        {nullptr, {300, 15}, Qt::LeftButton, true},  // title band beside the title
        {nullptr, {495, 45}, Qt::LeftButton, true},  // tool band beside the strip
        {nullptr, {3, 300}, Qt::LeftButton, true},  // frame
        {"Label1", {5, 5}, Qt::LeftButton | Qt::RightButton, false},
        {"Image3", {5, 5}, Qt::RightButton, false},
        {nullptr, {300, 15}, Qt::RightButton, false},
        {nullptr, {300, 15}, Qt::MiddleButton, false},
        {"PTool", {300, 10}, Qt::LeftButton, false},
        {"PRoot", {100, 100}, Qt::LeftButton, false},
    };
    for (const auto &c : cases) {
        // A case that moves the window leaves it 20 right and 10 down of here, so each case starts
        // from the same place again.
        window.move(MainWindow::StartPosition);
        QWidget *target = c.name ? element(c.name) : &window;
        const QList<Qt::MouseButton> buttons = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
        // The buttons go down one at a time, left first. With left and right both held, the right
        // press therefore comes after the left one could have begun a drag, and the window must
        // still stay where it is.
        for (Qt::MouseButton b : buttons)
            if (c.held & b)
                QTest::mousePress(target, b, {}, c.press);
        QTest::mouseMove(target, c.press + QPoint(20, 10));
        const QPoint expected = MainWindow::StartPosition + (c.moves ? QPoint(20, 10) : QPoint());
        EXPECT_EQ(window.pos(), expected) << (c.name ? c.name : "skin") << " " << c.press.x();
        // Lets go of the same buttons, so that the next case does not begin with one still held.
        for (Qt::MouseButton b : buttons)
            if (c.held & b)
                QTest::mouseRelease(target, b, {}, c.press);
    }
}

TEST_F(MainWindowTest, MinimisePictureMinimises)
{
    QTest::mouseClick(element("Image1"), Qt::LeftButton);
    EXPECT_TRUE(window.windowState() & Qt::WindowMinimized);
}

TEST_F(MainWindowTest, ClosePictureCloses)
{
    // The right click has to come first, as the left one hides the window and nothing could be
    // told from it afterwards.
    QTest::mouseClick(element("Image2"), Qt::RightButton);
    EXPECT_TRUE(window.isVisible());
    QTest::mouseClick(element("Image2"), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(MainWindowTest, HelpToolShowsTheAboutBoxModallyOverTheWindow)
{
    QString shown;
    // The click further down does not return until the box closes, so the checks are queued
    // beforehand and run in the box's own event loop. The close at their end is what lets the test
    // go on. With no box up they return early, and the empty name fails the comparison after the
    // click.
    QTimer::singleShot(0, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        shown = modal->objectName();
        EXPECT_EQ(modal->parentWidget(), &window);
        // Collects the texts of the labels in the key list, then looks for both the keys and the
        // words of each line in the table, in whatever order the box shows them.
        QStringList listed;
        for (const QLabel *label : modal->findChild<QWidget *>(QStringLiteral("KeyList"))->findChildren<QLabel *>())
            listed << label->text();
        for (const auto &[keys, words] : KeyTable::lines())
            EXPECT_TRUE(listed.contains(keys) && listed.contains(words)) << keys.toStdString();
        modal->close();
    });
    QTest::mouseClick(tool(6), Qt::LeftButton);
    EXPECT_EQ(shown, "Aboutfrm");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// To the keyboard and screen readers the tools, minimise and close are push
// buttons: Tab reaches them in order from the workspace, which has the focus
// first, and shows the focus mark; Space, Enter and the press action click
// them; the arrows leave the focus where it is.
TEST_F(MainWindowTest, ToolsMinimiseAndCloseAreButtonsThatTabReachesAndKeysPress)
{
    // Keyboard focus belongs to the active window, so being shown is not enough here: without
    // activation focusWidget() could be null.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(QApplication::focusWidget(), element("PRoot"));
    // Ends with the workspace, where the focus began, so ten presses of Tab make a full circle and
    // also prove that it closes.
    const QStringList order = {"Tool0", "Tool1", "Tool2",  "Tool3",  "Tool4",
                               "Tool5", "Tool6", "Image1", "Image2", "PRoot"};
    for (const QString &name : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        ASSERT_EQ(focused, element(name.toLatin1())) << name.toStdString();
        // The cast gives null for a widget that is not a PictureButton, so the button checks are
        // passed over for it and just its place in the order counts.
        if (auto *button = qobject_cast<PictureButton *>(focused)) {
            EXPECT_TRUE(button->focusMarkShown()) << name.toStdString();
            QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(button);
            EXPECT_EQ(reader->role(), QAccessible::Button) << name.toStdString();
            EXPECT_FALSE(reader->text(QAccessible::Name).isEmpty()) << name.toStdString();
            ASSERT_NE(reader->actionInterface(), nullptr);
            EXPECT_TRUE(reader->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        }
    }

    ToolButton *dither = tool(WorkspaceCommands::DitherTool);
    dither->setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(dither->focusMarkShown()) << "no mark for a focus the keyboard did not move";
    // The dithering tool suits these checks because each click flips its border without needing a
    // picture. Space, Return and two press actions make four clicks, which leaves the setting as
    // it was.
    const bool before = dither->borderShown();
    QTest::keyClick(dither, Qt::Key_Space);
    EXPECT_NE(dither->borderShown(), before);
    QTest::keyClick(dither, Qt::Key_Return);
    EXPECT_EQ(dither->borderShown(), before);
    // The press action clicks as a short press would, after a moment.
    QAccessibleActionInterface *press = QAccessible::queryAccessibleInterface(dither)->actionInterface();
    press->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(QTest::qWaitFor([&] { return dither->borderShown() != before; }));
    press->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(QTest::qWaitFor([&] { return dither->borderShown() == before; }));
    // Goes to the window's handle, as a real key press would, and not to the button, so the
    // window's own handling of arrows is part of the check.
    QTest::keyClick(window.windowHandle(), Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), dither);

    // Key_Enter is the keypad's key, where Key_Return was used above. This comes last because it
    // closes the window.
    QTest::keyClick(element("Image2"), Qt::Key_Enter);
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
