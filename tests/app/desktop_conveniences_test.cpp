#include "app/main_window.h"
#include "app/tool_button.h"
#include "app/tool_strip.h"
#include "app/workspace_view.h"
#include "support/open_ends.h"
#include "support/scripted_dialogs.h"
#include "support/test_access.h"

#include <QAccessible>
#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <tuple>

namespace {

// What an open decides: loaded, place and size, factor, move mode (the
// model's and the move tool's border).
using State = std::tuple<bool, QRectF, float, bool, bool>;

State stateOf(MainWindow &window)
{
    const WorkspaceModel &m = TestAccess::model(window);
    return {m.picLoaded(), m.pictureRect(), m.picScale(), m.moveMode(),
            TestAccess::toolStrip(window)->button(WorkspaceCommands::MoveTool)->borderShown()};
}

// The ways into the tools that the desktop adds, each checked against the
// tool strip's own buttons.
class DesktopConveniencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        photo = dir.filePath("照片 1.bmp");
        QImage image(300, 225, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(photo));
    }

    // The state the open tool and its dialog give for the photo.
    State openedByDialog()
    {
        ScriptedDialogs scripted;
        MainWindow other(scripted);
        scripted.choose(photo);
        openEnds(other, [&] {
            QTest::mouseClick(TestAccess::toolStrip(other)->button(WorkspaceCommands::OpenTool), Qt::LeftButton);
        });
        return stateOf(other);
    }

    // The photo's place after these zoom steps of the model alone.
    QRectF zoomedRect(std::initializer_list<bool> zoomIns)
    {
        WorkspaceModel model;
        model.open({300, 225});
        for (bool in : zoomIns)
            in ? model.zoomIn() : model.zoomOut();
        return model.pictureRect();
    }

    void wheel(int angleDelta)
    {
        const QPointF at(100, 100);
        QWheelEvent event(at, TestAccess::workspace(window)->mapToGlobal(at), {}, {0, angleDelta}, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(TestAccess::workspace(window), &event);
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        QTest::keyClick(window.windowHandle(), key, modifiers);
    }

    QTemporaryDir dir;
    QString photo;
    ScriptedDialogs dialogs;
    MainWindow window{dialogs};
};

TEST_F(DesktopConveniencesTest, PictureNamedFromOutsideOpensAsTheDialogDoes)
{
    EXPECT_TRUE(openEnds(window, [&] { window.openPicture(photo); }));
    EXPECT_EQ(stateOf(window), openedByDialog());
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(TestAccess::pictureDialogs(window).folder(), dir.path());
}

TEST_F(DesktopConveniencesTest, UnreadablePictureFromOutsideIsReportedAndLeavesTheWorkspaceEmpty)
{
    const State empty = stateOf(window);
    EXPECT_FALSE(openEnds(window, [&] { window.openPicture(dir.filePath("no such.jpg")); }));
    ASSERT_EQ(dialogs.notices().size(), 1u);
    EXPECT_EQ(dialogs.notices()[0].title, QStringLiteral("打开失败"));
    EXPECT_EQ(stateOf(window), empty);
    EXPECT_TRUE(TestAccess::document(window).picture().isNull());
}

TEST_F(DesktopConveniencesTest, DroppedFileOpensAsCopyAndOtherDropsAreRefused)
{
    QMimeData file, text;
    file.setUrls({QUrl::fromLocalFile(photo)});
    text.setText(photo);

    QDragEnterEvent refused({50, 50}, Qt::CopyAction | Qt::MoveAction, &text, Qt::LeftButton, {});
    QApplication::sendEvent(&window, &refused);
    EXPECT_FALSE(refused.isAccepted());

    // A file manager may propose a move; the file must stay where it is.
    QDragEnterEvent enter({50, 50}, Qt::CopyAction | Qt::MoveAction, &file, Qt::LeftButton, {});
    enter.setDropAction(Qt::MoveAction);
    QApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);

    QDragEnterEvent moveOnly({50, 50}, Qt::MoveAction, &file, Qt::LeftButton, {});
    QApplication::sendEvent(&window, &moveOnly);
    EXPECT_FALSE(moveOnly.isAccepted());

    QDropEvent drop({50, 50}, Qt::CopyAction | Qt::MoveAction, &file, Qt::LeftButton, {});
    EXPECT_TRUE(openEnds(window, [&] { QApplication::sendEvent(&window, &drop); }));
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    EXPECT_EQ(stateOf(window), openedByDialog());
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(DesktopConveniencesTest, WheelNotchesZoomByTheToolsSteps)
{
    wheel(120);
    wheel(-240);
    EXPECT_TRUE(dialogs.calls.empty()) << "no guard for the wheel";
    EXPECT_FALSE(TestAccess::model(window).picLoaded());

    ASSERT_TRUE(openEnds(window, [&] { window.openPicture(photo); }));
    wheel(120);  // away from the user: in
    EXPECT_EQ(TestAccess::model(window).pictureRect(), zoomedRect({true}));
    wheel(40);
    wheel(40);
    EXPECT_EQ(TestAccess::model(window).picScale(), 1.25f);
    wheel(40);  // a notch in thirds
    EXPECT_EQ(TestAccess::model(window).pictureRect(), zoomedRect({true, true}));
    wheel(-360);  // three notches towards the user: out
    EXPECT_EQ(TestAccess::model(window).pictureRect(), zoomedRect({true, true, false, false, false}));
    EXPECT_EQ(TestAccess::model(window).picScale(), 0.75f);
}

// A picture is read while the window goes on; meanwhile only Esc and a close
// count, and either ends the open with the workspace as it was.
TEST_F(DesktopConveniencesTest, EscOrACloseCancelsAnOpenAndNothingElseActsMeanwhile)
{
    ASSERT_TRUE(openEnds(window, [&] { window.openPicture(photo); }));
    wheel(120);
    const State before = stateOf(window);
    const qint64 picture = TestAccess::document(window).picture().cacheKey();
    QSignalSpy finished(&window, &MainWindow::openFinished);

    // Sent straight to the window: nothing else may run in between, or the
    // small picture would be read before the keys arrive.
    const auto press = [&](Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(window.windowHandle(), &event);
    };
    ASSERT_TRUE(window.openPicture(photo));
    EXPECT_FALSE(window.openPicture(photo));
    press(Qt::Key_Left);
    wheel(120);
    EXPECT_EQ(stateOf(window), before);
    press(Qt::Key_Escape);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished.takeFirst().first().toBool());
    QTest::qWait(200);  // a read that ends after the cancel is dropped
    EXPECT_EQ(stateOf(window), before);
    EXPECT_EQ(TestAccess::document(window).picture().cacheKey(), picture);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    ASSERT_TRUE(window.openPicture(photo));
    EXPECT_TRUE(window.close());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(stateOf(window), before);
}

TEST_F(DesktopConveniencesTest, ShortcutsRunTheirToolsCommands)
{
    dialogs.choose(photo);
    ASSERT_TRUE(openEnds(window, [&] { key(Qt::Key_O); }));
    // Ctrl+= is Ctrl with the plus key unshifted; the platform's key map
    // turns Ctrl+Shift+= into Ctrl++.
    key(Qt::Key_Equal);
    key(Qt::Key_Plus);
    key(Qt::Key_Minus);
    EXPECT_EQ(TestAccess::model(window).pictureRect(), zoomedRect({true, true, false}));
    EXPECT_EQ(TestAccess::model(window).picScale(), 1.25f);

    for (const bool on : {false, true}) {  // on at first start
        key(Qt::Key_D);
        EXPECT_EQ(TestAccess::toolStrip(window)->button(WorkspaceCommands::DitherTool)->borderShown(), on);
    }

    dialogs.cancel();
    key(Qt::Key_S);
    ASSERT_EQ(dialogs.files().size(), 2u);
    EXPECT_EQ(dialogs.files()[1].request.kind, FileDialogRequest::Kind::Save);

    QString shown;
    QTimer::singleShot(0, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            shown = modal->objectName();
            modal->close();
        }
    });
    key(Qt::Key_F1, Qt::NoModifier);
    EXPECT_EQ(shown, "Aboutfrm");
}

// Through the window: Shift moves ten steps, Ctrl+0 fits the picture in the
// circle, Ctrl+R turns its pixels (on a thread), Ctrl+Z takes back one
// change at a time, Ctrl+Shift+Z makes it again, Ctrl+1 goes back to the
// open's place, Ctrl+Q closes.
TEST_F(DesktopConveniencesTest, WorkspaceKeysMoveFitTurnUndoAndClose)
{
    ASSERT_TRUE(openEnds(window, [&] { window.openPicture(photo); }));
    const WorkspaceModel &model = TestAccess::model(window);
    const auto pictureIs = [&](QSize size) {
        return QTest::qWaitFor([&] { return TestAccess::document(window).picture().size() == size; }, 5000);
    };
    const QRectF opened = model.pictureRect();
    key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(model.pictureRect(), opened.translated(500, 0));
    key(Qt::Key_0);
    EXPECT_EQ(model.picScale(), 0.5f);
    const QRectF fitted = model.pictureRect();
    key(Qt::Key_R);
    ASSERT_TRUE(pictureIs({225, 300}));
    EXPECT_EQ(model.picScale(), 0.5f);
    EXPECT_EQ(model.pictureRect().size(), fitted.size().transposed());
    key(Qt::Key_Z);
    ASSERT_TRUE(pictureIs({300, 225}));
    EXPECT_EQ(model.pictureRect(), fitted);
    key(Qt::Key_Z);
    EXPECT_EQ(model.pictureRect(), opened.translated(500, 0));
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(model.pictureRect(), fitted);
    key(Qt::Key_L);
    ASSERT_TRUE(pictureIs({225, 300}));
    key(Qt::Key_1);
    ASSERT_TRUE(pictureIs({300, 225}));
    EXPECT_EQ(model.pictureRect(), opened);
    EXPECT_EQ(model.picScale(), 1.0f);
    key(Qt::Key_Q);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(DesktopConveniencesTest, ShortcutBeforeAnyPicturePassesTheGuard)
{
    dialogs.cancel();
    key(Qt::Key_Equal);
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[0].kind, ScriptedDialogs::Call::Kind::Notice);
    EXPECT_EQ(dialogs.calls[0].title, QStringLiteral("提示"));
    EXPECT_EQ(dialogs.calls[1].request.kind, FileDialogRequest::Kind::Open);
    EXPECT_EQ(TestAccess::model(window).picScale(), 0.0f);
}

TEST_F(DesktopConveniencesTest, ScreenReadersNameTheWindowAndEveryPictureButton)
{
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&window)->text(QAccessible::Name), window.windowTitle());
    for (int index : {0, 1, 2, 3, 4, 5, 6}) {
        ToolButton *tool = TestAccess::toolStrip(window)->button(index);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(tool)->text(QAccessible::Name), tool->accessibleName())
            << index;
        EXPECT_TRUE(tool->toolTip().startsWith(tool->accessibleName())) << index;
    }
    for (const char *name : {"Image1", "Image2"}) {
        auto *face = window.findChild<QWidget *>(QLatin1String(name));
        ASSERT_NE(face, nullptr);
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(face)->text(QAccessible::Name).isEmpty()) << name;
    }
}

}  // namespace
