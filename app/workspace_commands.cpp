#include "app/workspace_commands.h"

#include "app/failure_notice.h"
#include "app/picture_dialogs.h"
#include "app/save_command.h"
#include "app/user_dialogs.h"
#include "workspace/picture_document.h"
#include "workspace/picture_loader.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

// The busy pointer while a picture is read, however the read ends.
class BusyPointer {
public:
    BusyPointer() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QGuiApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;
};

PictureLoadResult loadShowingBusy(const QString &path)
{
    const BusyPointer busy;
    return PictureLoader::load(path);
}

}  // namespace

WorkspaceCommands::WorkspaceCommands(PictureDocument &document, const SaveCommand &save, PictureDialogs &pictureDialogs,
                                     UserDialogs &dialogs, QWidget *owner, QObject *parent)
    : QObject(parent),
      m_document(document),
      m_save(save),
      m_pictureDialogs(pictureDialogs),
      m_dialogs(dialogs),
      m_owner(owner)
{
    connect(&m_builder, &LevelsBuilder::built, this,
            [this](const PictureLevels &levels) { m_document.keepLevels(levels); });
}

void WorkspaceCommands::toolClicked(int index)
{
    if (m_save.running())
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
    case HelpTool: emit aboutRequested(); break;
    default: break;
    }
}

void WorkspaceCommands::open()
{
    QString path;
    if (m_pictureDialogs.openPic(path))
        openFile(path);
}

bool WorkspaceCommands::openFile(const QString &path)
{
    if (m_save.running())
        return false;
    // The old levels go before the new picture is decoded; the old picture
    // stays until the new one is accepted.
    m_builder.cancel();
    m_document.dropLevels();
    PictureLoadResult loaded = loadShowingBusy(path);
    if (!loaded.ok()) {
        if (!m_document.picture().isNull())
            m_builder.start(m_document.picture());
        m_dialogs.notice(m_owner, UserDialogs::NoticeTitle, FailureNotice::openFailed(loaded.failure));
        return false;
    }
    m_document.open(loaded.image);
    m_builder.start(loaded.image);
    emit changed();
    return true;
}

void WorkspaceCommands::emitIf(bool didChange)
{
    if (didChange)
        emit changed();
}
