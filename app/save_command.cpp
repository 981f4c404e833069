#include "app/save_command.h"

#include "app/picture_dialogs.h"
#include "app/user_dialogs.h"
#include "workspace/face_writer.h"

SaveCommand::SaveCommand(PictureDialogs &pictureDialogs, UserDialogs &userDialogs, QObject *parent)
    : QObject(parent), m_pictureDialogs(pictureDialogs), m_userDialogs(userDialogs)
{
}

void SaveCommand::run(QWidget *owner, const QImage &picture, const QRectF &pictureTwips)
{
    if (m_running)
        return;
    QString path;
    if (!m_pictureDialogs.savePic(path))
        return;

    m_running = true;
    emit started();
    const GifResult result = FaceWriter::write(m_crop, picture, pictureTwips, path);
    if (!result.isWritten())
        m_userDialogs.notice(owner, UserDialogs::NoticeTitle,
                             QStringLiteral("图片未能生成：") + path + QLatin1Char('\n') + result.reason);
    else if (!m_closing || !m_closing())
        m_userDialogs.notice(owner, QStringLiteral("已完成"), QStringLiteral("图片已经成功生成。"));
    m_running = false;
    emit finished();
}
