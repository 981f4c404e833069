/*
 * Opens a missing picture and then a real one through WorkspaceCommands, and checks that no
 * override cursor outlives either open or is up while the user is being told of the failure. The
 * dialogs are replaced by a recording UserDialogs, so a notice returns at once instead of waiting
 * for a click.
 */
#include "app/picture_dialogs.h"
#include "app/save_command.h"
#include "app/user_dialogs.h"
#include "app/workspace_commands.h"
#include "place/picture_document.h"
#include "support/open_ends.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Notes whether the busy pointer was still up when the user was told.
class NoticeWatcher : public UserDialogs {
public:
    std::optional<QString> chooseFile(QWidget *, const FileDialogRequest &) override { return std::nullopt; }
    void notice(QWidget *, const QString &, const QString &) override
    {
        // overrideCursor() is null when no override is set, so this samples the pointer at the
        // very moment of the notice. A later notice overwrites the sample.
        busyAtNotice = QGuiApplication::overrideCursor() != nullptr;
        ++notices;
    }
    void failureNotice(QWidget *owner, const QString &title, const QString &text) override
    {
        notice(owner, title, text);
    }
    void pictureNotice(QWidget *owner, const QString &title, const QString &text, const QImage &) override
    {
        notice(owner, title, text);
    }
    bool busyAtNotice = false;
    int notices = 0;
};

// The busy pointer of a load is gone before a notice and after every open.
TEST(OpenBusyPointer, IsRestoredWhateverTheLoadGave)
{
    QTemporaryDir dir;
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString good = dir.filePath(QStringLiteral("good.jpg"));
    ASSERT_TRUE(picture.save(good));
    QWidget owner;
    NoticeWatcher dialogs;
    PictureDocument document;
    PictureDialogs pictureDialogs(dialogs, &owner);
    SaveCommand save(pictureDialogs, dialogs);
    WorkspaceCommands commands(document, save, pictureDialogs, dialogs, &owner);

    EXPECT_FALSE(openEnds(commands, [&] { commands.openFile(dir.filePath(QStringLiteral("missing.jpg"))); }));
    // The count has to be checked as well: busyAtNotice starts out false, so the next check would
    // also pass if no notice had come.
    EXPECT_EQ(dialogs.notices, 1);
    EXPECT_FALSE(dialogs.busyAtNotice);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(openEnds(commands, [&] { commands.openFile(good); }));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
