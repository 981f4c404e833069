/*
 * Checks that the folder picked for a file dialog is the given Pictures folder when it exists, and
 * the home folder otherwise.
 */
#include "app/dialog_folder.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(DialogFolder, PicturesFolderElseHome)
{
    // The directory is really on disk while this object lives; the second case names a child of it
    // that is not created.
    QTemporaryDir pictures;
    const struct {
        const char *name;
        QString pictures;
        QString expected;
    } cases[] = {
        {"the Pictures folder", pictures.path(), pictures.path()},
        {"no Pictures folder made", pictures.filePath("never-made"), QDir::homePath()},
        {"no Pictures location at all", QString(), QDir::homePath()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DialogFolder::choose(c.pictures), c.expected);
    }
}

}  // namespace
