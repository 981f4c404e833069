#include "app/dialog_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString DialogFolder::initial()
{
    const QString program = QCoreApplication::applicationDirPath();
    return choose(program, QFileInfo(program).isWritable(),
                  QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
}

QString DialogFolder::choose(const QString &programFolder, bool programFolderWritable, const QString &picturesFolder)
{
    if (programFolderWritable)
        return programFolder;
    // The standard location is named even where the folder was never made.
    if (!picturesFolder.isEmpty() && QFileInfo(picturesFolder).isDir())
        return picturesFolder;
    return QDir::homePath();
}
