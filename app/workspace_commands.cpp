#include "app/workspace_commands.h"

#include "app/dither_setting.h"
#include "app/failure_notice.h"
#include "app/picture_dialogs.h"
#include "app/save_command.h"
#include "app/user_dialogs.h"
#include "workspace/picture_document.h"
#include "workspace/picture_loader.h"

#include <QCursor>
#include <QGuiApplication>

WorkspaceCommands::WorkspaceCommands(PictureDocument &document, const SaveCommand &save, PictureDialogs &pictureDialogs,
                                     UserDialogs &dialogs, QWidget *owner, QObject *parent)
    : QObject(parent),
      m_document(document),
      m_save(save),
      m_pictureDialogs(pictureDialogs),
      m_dialogs(dialogs),
      m_owner(owner)
{
    m_busyDelay.setSingleShot(true);
    m_busyDelay.setInterval(BusyPointerDelayMs);
    connect(&m_busyDelay, &QTimer::timeout, this, [this] {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_busyShown = true;
    });
    if (DitherSetting::load())
        m_document.setFaceColours(FaceWriter::Colours::Dithered);
}

WorkspaceCommands::~WorkspaceCommands() { endBusy(); }

void WorkspaceCommands::toolClicked(int index)
{
    if (m_save.running() || opening())
        return;
    // Tools 1 to 4 need a picture: say so, run the open command in its
    // place, and leave the clicked command undone whatever the open did.
    if (index >= SaveTool && index <= MoveTool && !m_document.model().picLoaded()) {
        m_dialogs.notice(m_owner, UserDialogs::NoticeTitle,
                         QStringLiteral("您未载入任何图片，请先加载你要处理的图片。"));
        open();
        return;
    }
    switch (index) {
    case OpenTool: open(); break;
    case SaveTool: emit saveRequested(); break;
    case ZoomInTool: emitIf(m_document.model().zoomIn()); break;
    case ZoomOutTool: emitIf(m_document.model().zoomOut()); break;
    case MoveTool: emitIf(m_document.model().selectMoveTool()); break;
    case DitherTool: toggleDithering(); break;
    case HelpTool: emit aboutRequested(); break;
    default: break;
    }
}

void WorkspaceCommands::toggleDithering()
{
    const bool on = m_document.faceColours() == FaceWriter::Colours::Nearest;
    m_document.setFaceColours(on ? FaceWriter::Colours::Dithered : FaceWriter::Colours::Nearest);
    DitherSetting::store(on);
    emit changed();
}

void WorkspaceCommands::open()
{
    QString path;
    if (m_pictureDialogs.openPic(path))
        openFile(path);
}

bool WorkspaceCommands::openFile(const QString &path)
{
    if (m_save.running() || opening())
        return false;
    // The old levels go before the new picture is decoded; the old picture
    // stays until the new one is accepted.
    m_levelsBuilder.cancel();
    m_document.dropLevels();
    m_busyDelay.start();
    m_reader.start([path](const std::atomic_bool &) { return PictureLoader::load(path); },
                   [this, path](const PictureLoadResult &loaded) { finishOpen(loaded, path); });
    return true;
}

void WorkspaceCommands::cancelOpen()
{
    if (!opening())
        return;
    m_reader.cancel();
    endBusy();
    buildLevels();
    emit openFinished(false);
}

void WorkspaceCommands::finishOpen(const PictureLoadResult &loaded, const QString &path)
{
    endBusy();
    if (!loaded.ok()) {
        buildLevels();
        m_dialogs.notice(m_owner, UserDialogs::NoticeTitle, FailureNotice::openFailed(loaded.failure));
        emit openFinished(false);
        return;
    }
    m_document.open(loaded.image);
    buildLevels();
    m_pictureDialogs.pictureOpened(path);
    emit changed();
    emit openFinished(true);
}

void WorkspaceCommands::buildLevels()
{
    const QImage picture = m_document.picture();
    if (picture.isNull())
        return;
    m_levelsBuilder.start(
        [picture](const std::atomic_bool &cancelled) { return PictureLevels::build(picture, &cancelled); },
        [this](const PictureLevels &levels) { m_document.keepLevels(levels); });
}

void WorkspaceCommands::endBusy()
{
    m_busyDelay.stop();
    if (m_busyShown)
        QGuiApplication::restoreOverrideCursor();
    m_busyShown = false;
}

void WorkspaceCommands::emitIf(bool didChange)
{
    if (didChange)
        emit changed();
}
