/*
 * Carries one save from the path dialog to the notice. The write handles window events as it goes,
 * so deferClose() can be called in the middle of run(); it leaves its mark in m_closeDeferred.
 * After the write that mark silences the success notice and makes run() emit closeDue() as its
 * last signal.
 */
#include "app/save_command.h"

#include "app/failure_notice.h"
#include "app/picture_dialogs.h"
#include "app/user_dialogs.h"
#include "face/face_writer.h"
#include "front/shown_name.h"
#include "place/picture_document.h"

#include <QCoreApplication>
#include <QScopedValueRollback>
#include <utility>

SaveCommand::SaveCommand(PictureDialogs &pictureDialogs, UserDialogs &userDialogs, QObject *parent)
    : QObject(parent), m_pictureDialogs(pictureDialogs), m_userDialogs(userDialogs)
{
}

bool SaveCommand::deferClose()
{
    m_closeDeferred = m_closeDeferred || m_running;
    return m_running;
}

// The notice shows the face as the file holds it, read back from the disk.
void SaveCommand::saved(QWidget *owner, const QString &path)
{
    m_pictureDialogs.faceSaved(path);
    if (!m_closeDeferred)
        m_userDialogs.pictureNotice(owner, QStringLiteral("已完成"),
                                    QStringLiteral("图片已经成功生成。\n") + ShownName::of(path), QImage(path));
}

void SaveCommand::run(QWidget *owner, const PictureDocument &document)
{
    if (m_running)
        return;
    QString path;
    if (!m_pictureDialogs.savePic(path))
        return;

    {
        // Goes back to false when this block ends, after the notice, so slots of finished()
        // already find running() false.
        const QScopedValueRollback running(m_running, true);
        emit started();
        // The window stays live while the rows are written.
        const GifResult result = FaceWriter::write(
            m_crop, document.levels(), document.model().pictureRect(), path, [] { QCoreApplication::processEvents(); },
            document.faceColours());
        if (!result.isWritten())
            m_userDialogs.failureNotice(owner, FailureNotice::SaveFailedTitle,
                                        FailureNotice::saveFailed(result.failure));
        else
            saved(owner, path);
    }
    emit finished();
    // Cleared as it is read, so the next save starts without a waiting close.
    if (std::exchange(m_closeDeferred, false))
        emit closeDue();
}
