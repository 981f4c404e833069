#include "app/dialog_folder.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The writability is handed in: as root every folder is writable, so the
// permissions of a real folder would prove nothing.
TEST(DialogFolder, ProgramFolderWhenWritableElsePicturesElseHome)
{
    QTemporaryDir pictures;
    const QString missing = pictures.filePath("never-made");
    const struct {
        const char *name;
        bool writable;
        QString pictures;
        QString expected;
    } cases[] = {
        {"portable build in the user's folder", true, pictures.path(), "/home/me/tessaly"},
        {"installed: the Pictures folder", false, pictures.path(), pictures.path()},
        {"installed, no Pictures folder made", false, missing, QDir::homePath()},
        {"installed, no Pictures location at all", false, QString(), QDir::homePath()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DialogFolder::choose("/home/me/tessaly", c.writable, c.pictures), c.expected);
    }
}

}  // namespace
