#include "app/save_command.h"

#include "app/picture_dialogs.h"
#include "place/picture_document.h"
#include "support/files.h"
#include "support/pictures.h"
#include "support/scripted_dialogs.h"
#include "support/test_access.h"

#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class SaveCommandTest : public ::testing::Test {
protected:
    QString path(const QString &name) const { return dir.filePath(name); }

    // Runs the command with the picture just opened, centred under the circle.
    void save(const QImage &picture)
    {
        document.open(picture);
        command.run(&owner, document);
    }

    QTemporaryDir dir;
    QWidget owner;
    ScriptedDialogs dialogs;
    PictureDialogs pictureDialogs{dialogs, &owner};
    PictureDocument document;
    SaveCommand command{pictureDialogs, dialogs};
};

// A black photo covering the whole workspace, at factor 1.
const QImage black = flatPicture({500, 450}, qRgb(0, 0, 0));

TEST_F(SaveCommandTest, CancelCropsWritesAndShowsNothing)
{
    int started = 0;
    QObject::connect(&command, &SaveCommand::started, [&] { ++started; });
    dialogs.cancel();
    save(black);
    EXPECT_EQ(started, 0);
    EXPECT_TRUE(dialogs.notices().empty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_EQ(TestAccess::crop(command).result().pixel(108, 108), 0u);
}

// Black is the transparent colour, yet a black photo stays opaque inside the
// circle: only the outside is transparent, as Qt's reader sees the file.
TEST_F(SaveCommandTest, WritesTheCircleAndSaysSo)
{
    bool runningWhenStarted = false;
    int finished = 0;
    QObject::connect(&command, &SaveCommand::started, [&] { runningWhenStarted = command.running(); });
    QObject::connect(&command, &SaveCommand::finished, [&] { ++finished; });
    dialogs.choose(path("face.gif"));
    save(black);

    EXPECT_TRUE(runningWhenStarted);
    EXPECT_FALSE(command.running());
    EXPECT_EQ(finished, 1);
    ASSERT_EQ(dialogs.notices().size(), 1u);
    EXPECT_EQ(dialogs.notices()[0].title, "已完成");
    EXPECT_EQ(dialogs.notices()[0].text, "图片已经成功生成。\n" + path("face.gif"));
    EXPECT_EQ(dialogs.notices()[0].owner, &owner);
    const QImage face(path("face.gif"));
    EXPECT_EQ(dialogs.notices()[0].picture, face);

    ASSERT_EQ(face.size(), QSize(216, 216));
    const QImage &circle = TestAccess::crop(command).result();
    for (int y = 0; y < 216; ++y)
        for (int x = 0; x < 216; ++x) {
            const QRgb expected = qAlpha(circle.pixel(x, y)) == 255 ? qRgb(0, 0, 0) : 0u;
            ASSERT_EQ(face.pixel(x, y), expected) << x << ", " << y;
        }
    EXPECT_EQ(face.pixel(108, 108), qRgb(0, 0, 0));
    EXPECT_EQ(qAlpha(face.pixel(0, 0)), 0);
}

TEST_F(SaveCommandTest, SavingTwiceWithoutAMoveGivesTheSameFile)
{
    const QImage picture = flatPicture({100, 80}, qRgb(200, 60, 30));  // leaves most of the circle uncovered
    dialogs.choose(path("one.gif")).choose(path("two.gif"));
    save(picture);
    save(picture);
    EXPECT_FALSE(readFile(path("one.gif")).isEmpty());
    EXPECT_EQ(readFile(path("one.gif")), readFile(path("two.gif")));
}

// As root folder permissions stop nothing; a path under a regular file cannot
// be created by anyone. The next dialog does not start in the failed folder.
TEST_F(SaveCommandTest, FailureSaysSoAndLeavesTheEarlierFileAndFolder)
{
    dialogs.choose(path("face.gif")).choose(path("face.gif/again.gif"));
    save(black);
    const QByteArray before = readFile(path("face.gif"));
    save(flatPicture({10, 10}, qRgb(255, 255, 255)));

    ASSERT_EQ(dialogs.notices().size(), 2u);
    const ScriptedDialogs::Call failure = dialogs.notices()[1];
    EXPECT_EQ(failure.title, "保存失败");
    EXPECT_TRUE(failure.failure);
    EXPECT_TRUE(failure.text.startsWith("图片未能生成：" + path("face.gif/again.gif") + "\n"))
        << qPrintable(failure.text);
    EXPECT_GT(failure.text.section('\n', 1).size(), 0);
    EXPECT_EQ(readFile(path("face.gif")), before);
    EXPECT_FALSE(command.running());
    EXPECT_EQ(pictureDialogs.folder(), dir.path());
}

// Window events run between the encoder's rows: a second save asked for
// then is ignored, and a close asked for then waits for the file, silences
// the success notice and is let go once the file is done.
TEST_F(SaveCommandTest, DuringASaveASecondRunIsIgnoredAndACloseWaitsWithoutTheNotice)
{
    bool closeWaited = false;
    int closeDue = 0;
    QObject::connect(&command, &SaveCommand::closeDue, [&] {
        EXPECT_FALSE(command.running());
        ++closeDue;
    });
    QObject::connect(&command, &SaveCommand::started, [&] {
        QTimer::singleShot(0, &command, [&] {
            command.run(&owner, document);  // would ask for a path if it ran
            closeWaited = command.deferClose();
        });
    });
    dialogs.choose(path("face.gif"));
    save(black);

    EXPECT_TRUE(closeWaited);
    EXPECT_EQ(closeDue, 1);
    EXPECT_EQ(dialogs.files().size(), 1u);
    EXPECT_TRUE(dialogs.notices().empty());
    EXPECT_FALSE(readFile(path("face.gif")).isEmpty());
    EXPECT_FALSE(command.deferClose()) << "no save runs";
    EXPECT_EQ(closeDue, 1);
}

}  // namespace
