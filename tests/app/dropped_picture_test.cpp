/*
 * Checks which dropped data counts as a picture to open: a single local file gives its path, and
 * the other kinds of drop give no path.
 */
#include "app/dropped_picture.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

TEST(DroppedPicture, TakesOneLocalFileAndNothingElse)
{
    QTemporaryDir dir;
    const QString photo = dir.filePath("照片 1.jpg");
    const QString other = dir.filePath("b.gif");
    // Opening for writing creates both files empty, so a path is accepted without readable picture
    // data behind it.
    for (const QString &path : {photo, other}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(photo)});
    EXPECT_EQ(DroppedPicture::path(file), photo);

    // Each breaks one condition; both paths in the pair exist, so that drop is refused for its
    // count alone.
    QMimeData text, web, folder, two, gone;
    text.setText(photo);
    web.setUrls({QUrl("https://quorvane.example/face.jpg")});
    folder.setUrls({QUrl::fromLocalFile(dir.path())});
    two.setUrls({QUrl::fromLocalFile(photo), QUrl::fromLocalFile(other)});
    gone.setUrls({QUrl::fromLocalFile(dir.filePath("gone.jpg"))});
    const std::pair<const char *, const QMimeData *> refused[] = {
        {"text", &text}, {"web address", &web}, {"folder", &folder}, {"two files", &two}, {"no such file", &gone},
    };
    for (const auto &[name, data] : refused)
        EXPECT_EQ(DroppedPicture::path(*data), std::nullopt) << name;
}

}  // namespace
