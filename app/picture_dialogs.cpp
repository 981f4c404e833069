#include "app/picture_dialogs.h"

#include "app/dialog_folder.h"
#include "app/user_dialogs.h"
#include "decoders/picture_format.h"

#include <QFileInfo>

namespace {

// The open filter's description names every pattern of the formats read:
// BMP, JPEG and GIF first, as the tool has always named them.
QString openDescription()
{
    QStringList patterns = {QStringLiteral("bmp"), QStringLiteral("jpg"), QStringLiteral("gif")};
    for (const QString &extension : PictureFormats::extensions())
        if (!patterns.contains(extension))
            patterns << extension;
    return QStringLiteral("主流图片文件(*.%1)").arg(patterns.join(QStringLiteral(";*.")));
}

}  // namespace

// The filters show their description alone (the dialog hides the last
// parenthesised group, the patterns). A filter with semicolons would match
// nothing, so the patterns are spaced. The dialog matches in any letter
// case.
PictureDialogs::PictureDialogs(UserDialogs &dialogs, QWidget *owner)
    : m_dialogs(dialogs), m_owner(owner), m_folder(DialogFolder::initial())
{
}

bool PictureDialogs::openPic(QString &sFileName)
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.title = QStringLiteral("载入图片文件");
    request.nameFilter =
        QStringLiteral("%1 (*.%2)").arg(openDescription(), PictureFormats::extensions().join(QStringLiteral(" *.")));
    return choose(request, sFileName);
}

bool PictureDialogs::savePic(QString &sFileName)
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.title = QStringLiteral("保存为 Quorvane-时钟背景图片格式");
    request.nameFilter = QStringLiteral("时钟背景图片(*.gif) (*.gif)");
    request.defaultSuffix = QStringLiteral("gif");
    if (!m_pictureBaseName.isEmpty())
        request.name = m_pictureBaseName + FaceNameEnding;
    return choose(request, sFileName);
}

bool PictureDialogs::choose(FileDialogRequest request, QString &sFileName)
{
    request.folder = m_folder;
    const std::optional<QString> chosen = m_dialogs.chooseFile(m_owner, request);
    if (!chosen)
        return false;
    sFileName = *chosen;
    return true;
}

void PictureDialogs::pictureOpened(const QString &path)
{
    const QFileInfo picture(path);
    m_folder = picture.absolutePath();
    m_pictureBaseName = picture.completeBaseName();
}

void PictureDialogs::faceSaved(const QString &path) { m_folder = QFileInfo(path).absolutePath(); }
