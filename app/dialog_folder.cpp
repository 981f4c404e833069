#include "app/dialog_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString DialogFolder::initial() { return choose(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)); }

QString DialogFolder::choose(const QString &picturesFolder)
{
    // The standard location is named even where the folder was never made.
    if (!picturesFolder.isEmpty() && QFileInfo(picturesFolder).isDir())
        return picturesFolder;
    return QDir::homePath();
}
