#include "app/workspace_commands.h"

#include "app/dither_setting.h"
#include "app/failure_notice.h"
#include "app/picture_dialogs.h"
#include "app/save_command.h"
#include "app/user_dialogs.h"
#include "decoders/picture_loader.h"
#include "place/picture_document.h"
#include "place/workspace_geometry.h"
#include "render/picture_turn.h"
#include "render/workspace_painter.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

// Where a new picture lies, as the open places it.
QRectF placedAtOpen(QSize size)
{
    WorkspaceModel model;
    model.open(size);
    return model.pictureRect();
}

// The part of a new picture the workspace shows at first, and the level it
// is drawn from.
LevelPart shownAtOpen(QSize size)
{
    return WorkspacePainter::sourceRect(size, placedAtOpen(size),
                                        QRectF(QPointF(0, 0), QSizeF(WorkspaceGeometry::rootPixels())));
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
    m_busyDelay.setSingleShot(true);
    m_busyDelay.setInterval(BusyPointerDelayMs);
    connect(&m_busyDelay, &QTimer::timeout, this, &WorkspaceCommands::showBusy);
    if (DitherSetting::load())
        m_document.setFaceColours(FaceColours::Dithered);
}

WorkspaceCommands::~WorkspaceCommands() { endBusy(); }

bool WorkspaceCommands::busy() const { return m_save.running() || opening() || turning(); }

void WorkspaceCommands::toolClicked(int index)
{
    if (busy())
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
    case ZoomInTool: emitIf(m_document.change([](WorkspaceModel &model) { return model.zoomIn(); })); break;
    case ZoomOutTool: emitIf(m_document.change([](WorkspaceModel &model) { return model.zoomOut(); })); break;
    case MoveTool: emitIf(m_document.model().selectMoveTool()); break;
    case DitherTool: toggleDithering(); break;
    case HelpTool: emit aboutRequested(); break;
    default: break;
    }
}

void WorkspaceCommands::toggleDithering()
{
    const bool on = m_document.faceColours() == FaceColours::Nearest;
    m_document.setFaceColours(on ? FaceColours::Dithered : FaceColours::Nearest);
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
    if (busy())
        return false;
    // The old levels go before the new picture is decoded; the old picture
    // stays until the new one is accepted.
    m_levelsBuilder.cancel();
    m_document.dropLevels();
    m_busyDelay.start();
    m_reader.start([path](const std::atomic_bool &) { return PictureLoader::read(path, shownAtOpen); },
                   [this, path](const PictureRead &read) { decode(read, path); });
    return true;
}

// The early part shows while the whole picture is decoded from the bytes
// read; the open is accepted only with the whole. Its reduced levels are
// decoded next, once the old picture's memory is free.
void WorkspaceCommands::decode(const PictureRead &read, const QString &path)
{
    if (read.failure) {
        finishOpen({QImage(), read.failure}, {}, path);
        return;
    }
    if (!read.early.isNull())
        emit earlyPictureShown(read.early, placedAtOpen(read.early.size()));
    m_reader.start([bytes = read.bytes,
                    path](const std::atomic_bool &cancelled) { return PictureLoader::decode(bytes, path, &cancelled); },
                   [this, path, read](const PictureLoadResult &loaded) { finishOpen(loaded, read, path); });
}

void WorkspaceCommands::cancelOpen()
{
    if (!m_reader.running())
        return;
    m_reader.cancel();
    emit earlyPictureGone();
    refused();
}

void WorkspaceCommands::finishOpen(const PictureLoadResult &loaded, const PictureRead &read, const QString &path)
{
    emit earlyPictureGone();
    if (!loaded.ok()) {
        m_dialogs.failureNotice(m_owner, FailureNotice::OpenFailedTitle, FailureNotice::openFailed(loaded.failure));
        refused();
        return;
    }
    // The early look is a level's own pixels: kept, it draws the framed
    // view until the other levels are in.
    const PictureLevels &early = read.early;
    m_document.open(early.isNull() ? PictureLevels(loaded.image) : early.withSource(0, {loaded.image, {}}));
    m_shownBytes = read.bytes;
    m_pictureDialogs.pictureOpened(path);
    emit changed();
    decodeReduced(Reduced::AcceptedOpen);
}

// The picture shown before the open stays; its reduced levels, let go for
// the open, are decoded again.
void WorkspaceCommands::refused()
{
    if (m_document.picture().isNull()) {
        endBusy();
        emit openFinished(false);
        return;
    }
    decodeReduced(Reduced::RefusedOpen);
}

// The open ends once the reduced levels of the picture shown are in: a turn
// or a save needs them. They are decoded as the file holds them, then given
// the picture's quarter turns.
void WorkspaceCommands::decodeReduced(Reduced finishing)
{
    m_reduced = finishing;
    const int turns = m_document.standing().turns;
    const QSize size = turns % 2 ? m_document.picture().size().transposed() : m_document.picture().size();
    if (PictureLoader::reducedLevels(m_shownBytes, size) == 0) {
        finishReduced(m_document.levels());
        return;
    }
    // Unturned, only the level-0 picture is known besides.
    const PictureLevels held = turns == 0 ? m_document.levels() : PictureLevels(size, {});
    m_reducer.start(
        [bytes = m_shownBytes, held, turns](const std::atomic_bool &cancelled) {
            const PictureLevelsResult reduced = PictureLoader::withReducedLevels(bytes, {}, held, &cancelled);
            return reduced.ok() ? reduced.picture.turned(turns) : PictureLevels();
        },
        [this](const PictureLevels &sources) {
            finishReduced(sources.isNull() ? sources : sources.withSource(0, {m_document.picture(), {}}));
        });
}

// Without the reduced levels (no memory for them) the levels are all made
// from the picture.
void WorkspaceCommands::finishReduced(const PictureLevels &sources)
{
    endBusy();
    // A picture without reduced levels shows as it did, unless turned.
    const bool redrawn = sources.isNull() || sources.depth() > 0 || m_reduced == Reduced::Turned;
    if (!sources.isNull())
        m_document.keepLevels(sources);
    else
        m_document.dropLevels();
    buildLevels();
    if (redrawn)
        emit changed();
    if (m_reduced != Reduced::Turned)
        emit openFinished(m_reduced == Reduced::AcceptedOpen);
}

void WorkspaceCommands::buildLevels()
{
    if (m_document.picture().isNull())
        return;
    m_levelsBuilder.start([sources = m_document.levels()](
                              const std::atomic_bool &cancelled) { return PictureLevels::build(sources, &cancelled); },
                          [this](const PictureLevels &levels) { m_document.keepLevels(levels); });
}

// The keys' commands act once a picture is shown, and not while anything
// else runs.
bool WorkspaceCommands::acts() const { return m_document.model().picLoaded() && !busy(); }

void WorkspaceCommands::fitInCircle()
{
    if (acts())
        emitIf(m_document.change([](WorkspaceModel &model) { return model.fitInCircle(); }));
}

void WorkspaceCommands::backToOpenPlace()
{
    if (!acts() || m_document.standing() == m_document.openStanding())
        return;
    m_document.history().record(m_document.standing());
    standAs(m_document.openStanding());
}

void WorkspaceCommands::undo()
{
    if (!acts())
        return;
    if (const auto before = m_document.history().undo(m_document.standing()))
        standAs(*before);
}

void WorkspaceCommands::redo()
{
    if (!acts())
        return;
    if (const auto after = m_document.history().redo(m_document.standing()))
        standAs(*after);
}

void WorkspaceCommands::turn(bool clockwise)
{
    if (!acts())
        return;
    m_document.history().record(m_document.standing());
    standAs(m_document.turnedStanding(clockwise));
}

// Every level but the picture goes first, as before an open: while the
// turned copy is made only the two pictures are held. The reduced levels
// are then decoded again, turned as the picture stands.
void WorkspaceCommands::standAs(const PlaceHistory::Entry &standing)
{
    const int quarterTurns = standing.turns - m_document.standing().turns;
    if (quarterTurns == 0) {
        m_document.standAs(standing, {});
        emit changed();
        return;
    }
    m_levelsBuilder.cancel();
    m_document.dropLevels();
    showBusy();
    m_turner.start([picture = m_document.picture(),
                    quarterTurns](const std::atomic_bool &) { return PictureTurn::turned(picture, quarterTurns); },
                   [this, standing](const QImage &turned) {
                       if (!turned.isNull())
                           m_document.standAs(standing, PictureLevels(turned));
                       decodeReduced(Reduced::Turned);
                   });
}

void WorkspaceCommands::showBusy()
{
    if (!m_busyShown)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_busyShown = true;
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
