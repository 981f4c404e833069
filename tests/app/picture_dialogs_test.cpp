#include "app/picture_dialogs.h"

#include "support/scripted_dialogs.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using Kind = FileDialogRequest::Kind;

struct Dialog {
    const char *name;
    bool (PictureDialogs::*ask)(QString &);
    Kind kind;
    QString title;
    QString filter;
    QString suffix;
};

const Dialog Dialogs[] = {
    {"open", &PictureDialogs::openPic, Kind::Open, "载入图片文件",
     "主流图片文件(*.bmp;*.jpg;*.gif) (*.bmp *.dib *.jpg *.jpeg *.jpe *.jfif *.gif *.png *.webp *.tif *.tiff *.heic "
     "*.heif *.avif)",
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
        EXPECT_EQ(call.request.folder, QCoreApplication::applicationDirPath());
    }
}

TEST(PictureDialogs, CancelLeavesTheArgumentAndTheFolder)
{
    for (const Dialog &d : Dialogs) {
        SCOPED_TRACE(d.name);
        ScriptedDialogs scripted;
        PictureDialogs dialogs(scripted, nullptr);
        scripted.cancel().cancel();
        QString path = "before";
        EXPECT_FALSE((dialogs.*d.ask)(path));
        EXPECT_EQ(path, "before");
        EXPECT_FALSE((dialogs.*d.ask)(path));
        EXPECT_EQ(scripted.files().back().request.folder, QCoreApplication::applicationDirPath());
    }
}

TEST(PictureDialogs, LaterDialogsStartInTheFolderUsedLast)
{
    ScriptedDialogs scripted;
    PictureDialogs dialogs(scripted, nullptr);
    scripted.choose("/data/照片/猫.jpg").choose("/out/clock.gif").cancel().choose("/x/y.bmp");
    QString path;
    dialogs.openPic(path);
    dialogs.savePic(path);
    dialogs.openPic(path);
    dialogs.openPic(path);
    const std::vector<ScriptedDialogs::Call> files = scripted.files();
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[0].request.folder, QCoreApplication::applicationDirPath());
    EXPECT_EQ(files[1].request.folder, "/data/照片");
    EXPECT_EQ(files[2].request.folder, "/out");
    EXPECT_EQ(files[3].request.folder, "/out");
    EXPECT_EQ(dialogs.folder(), "/x");
}

TEST(PictureDialogs, PathIsUsedExactlyAsChosen)
{
    // A Linux name may begin or end with a blank; nothing pads it.
    const QString name = QString("/tmp/ 图 片 .jpg ") + QString(300, 'x');
    ScriptedDialogs scripted;
    PictureDialogs dialogs(scripted, nullptr);
    scripted.choose(name);
    QString path;
    EXPECT_TRUE(dialogs.openPic(path));
    EXPECT_EQ(path, name);
}

}  // namespace
