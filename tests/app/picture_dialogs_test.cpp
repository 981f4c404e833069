/*
 * Checks what PictureDialogs asks for and what it remembers, with ScriptedDialogs giving queued
 * answers and recording each request in place of real windows. A table runs the shared checks over
 * the open and save dialogs. Later tests follow the start folder and the suggested name, which
 * move on pictureOpened and faceSaved and not on the choice itself. The others cover
 * FileDialogRequest::withSuffix and a chosen path coming back unchanged.
 */
#include "app/picture_dialogs.h"

#include "app/dialog_folder.h"
#include "support/scripted_dialogs.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

using Kind = FileDialogRequest::Kind;

// ask is a pointer to member, so one test body can run either dialog as (dialogs.*d.ask)(path) and
// compare the recorded request with the other fields.
struct Dialog {
    const char *name;
    bool (PictureDialogs::*ask)(QString &);
    Kind kind;
    QString title;
    QString filter;
    QString suffix;
};

// In each filter the last bracketed group holds the patterns, separated by spaces; the brackets
// before it belong to the description.
const Dialog Dialogs[] = {
    {"open", &PictureDialogs::openPic, Kind::Open, "载入图片文件",
     "主流图片文件(*.bmp;*.jpg;*.gif;*.dib;*.jpeg;*.jpe;*.jfif;*.png;*.webp;*.tif;*.tiff;*.heic;*.heif;*.avif) "
     "(*.bmp *.dib *.jpg *.jpeg *.jpe *.jfif *.gif *.png *.webp *.tif *.tiff *.heic *.heif *.avif)",
     ""},
    {"save", &PictureDialogs::savePic, Kind::Save, "保存为 Quorvane-时钟背景图片格式", "时钟背景图片(*.gif) (*.gif)",
     "gif"},
};

TEST(PictureDialogs, AskWithTheirOwnParametersAndOwner)
{
    for (const Dialog &d : Dialogs) {
        SCOPED_TRACE(d.name);
        ScriptedDialogs scripted;
        QWidget owner;
        PictureDialogs dialogs(scripted, &owner);
        scripted.choose("/tmp/a.gif");
        QString path;
        EXPECT_TRUE((dialogs.*d.ask)(path));
        EXPECT_EQ(path, "/tmp/a.gif");
        ASSERT_EQ(scripted.calls.size(), 1u);
        const ScriptedDialogs::Call &call = scripted.calls[0];
        EXPECT_EQ(call.owner, &owner);
        EXPECT_EQ(call.request.kind, d.kind);
        EXPECT_EQ(call.request.title, d.title);
        EXPECT_EQ(call.request.nameFilter, d.filter);
        EXPECT_EQ(call.request.defaultSuffix, d.suffix);
        // PictureDialogs is built anew in each round, so no earlier file can have moved the
        // folder.
        EXPECT_EQ(call.request.folder, DialogFolder::initial());
    }
}

TEST(PictureDialogs, CancelLeavesTheArgumentAndTheFolder)
{
    for (const Dialog &d : Dialogs) {
        SCOPED_TRACE(d.name);
        ScriptedDialogs scripted;
        PictureDialogs dialogs(scripted, nullptr);
        // Two cancels are queued because a folder shows only in a request: the second ask reveals
        // whether the first cancel moved it.
        scripted.cancel().cancel();
        QString path = "before";
        EXPECT_FALSE((dialogs.*d.ask)(path));
        EXPECT_EQ(path, "before");
        EXPECT_FALSE((dialogs.*d.ask)(path));
        EXPECT_EQ(scripted.files().back().request.folder, DialogFolder::initial());
    }
}

// Only a file actually opened or saved moves the dialogs: a choice that
// then fails leaves them where they were.
TEST(PictureDialogs, LaterDialogsStartWhereAFileWasOpenedOrSavedLast)
{
    ScriptedDialogs scripted;
    PictureDialogs dialogs(scripted, nullptr);
    // The answers are used in the order of the four asks. The second and third start in /data/照片,
    // since /failed/x.gif is never reported as saved; the fourth starts in /out, since /y/z.bmp is
    // never reported as opened.
    scripted.choose("/data/照片/猫.jpg").choose("/failed/x.gif").choose("/y/z.bmp").choose("/out/clock.gif");
    QString path;
    dialogs.openPic(path);
    dialogs.pictureOpened(path);
    dialogs.savePic(path);  // its save failed
    dialogs.openPic(path);
    dialogs.faceSaved("/out/clock.gif");
    dialogs.savePic(path);
    const std::vector<ScriptedDialogs::Call> files = scripted.files();
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[0].request.folder, DialogFolder::initial());
    EXPECT_EQ(files[1].request.folder, "/data/照片");
    EXPECT_EQ(files[2].request.folder, "/data/照片");
    EXPECT_EQ(files[3].request.folder, "/out");
}

TEST(PictureDialogs, SaveSuggestsTheOpenedPicturesNameAsAFace)
{
    ScriptedDialogs scripted;
    PictureDialogs dialogs(scripted, nullptr);
    scripted.choose("/out/a.gif").choose("/out/b.gif").choose("/out/c.gif");
    QString path;
    dialogs.savePic(path);
    // Only the last extension is dropped, so .tar stays in the suggestion. The save before this
    // call has no picture to name itself after, and the open after it suggests nothing.
    dialogs.pictureOpened("/data/IMG_0042.tar.JPG");
    dialogs.savePic(path);
    dialogs.openPic(path);
    ASSERT_EQ(scripted.files().size(), 3u);
    EXPECT_EQ(scripted.files()[0].request.name, "");
    EXPECT_EQ(scripted.files()[1].request.name, "IMG_0042.tar-表盘.gif");
    EXPECT_EQ(scripted.files()[2].request.name, "");
}

// A name that does not end in the suffix gets it, whatever else it ends in.
TEST(FileDialogRequest, AppendsTheSuffixUnlessTheNameEndsInIt)
{
    FileDialogRequest save;
    save.defaultSuffix = "gif";
    const std::pair<QString, QString> cases[] = {
        {"/out/clock", "/out/clock.gif"}, {"/out/clock.GIF", "/out/clock.GIF"}, {"/out/face.png", "/out/face.png.gif"},
        {"/out/a.b", "/out/a.b.gif"},     {"/out/.gif", "/out/.gif"},
    };
    // The ending is compared without regard to case, so clock.GIF stays as typed, and a name that
    // is nothing but .gif already counts as ending in it.
    for (const auto &[typed, path] : cases)
        EXPECT_EQ(save.withSuffix(typed), path) << typed.toStdString();
    EXPECT_EQ(FileDialogRequest().withSuffix("/in/face.png"), "/in/face.png");
}

TEST(PictureDialogs, PathIsUsedExactlyAsChosen)
{
    // A Linux name may begin or end with a blank; nothing pads it.
    const QString name = QString("/tmp/ 图 片 .jpg ") + QString(300, 'x');
    // The 300 extra characters would also reveal a path cut to some fixed length.
    ScriptedDialogs scripted;
    PictureDialogs dialogs(scripted, nullptr);
    scripted.choose(name);
    QString path;
    EXPECT_TRUE(dialogs.openPic(path));
    EXPECT_EQ(path, name);
}

}  // namespace
