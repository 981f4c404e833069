#pragma once

#include "app/tool_index.h"
#include "base/off_thread_job.h"
#include "place/place_history.h"
#include "render/picture_levels.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

class PictureDialogs;
class PictureDocument;
struct PictureLoadResult;
struct PictureRead;
class QWidget;
class SaveCommand;
class UserDialogs;

// The commands of the tool strip but saving: open, zoom in and out, the move
// tool, dithering and help, the four before dithering behind the guard that
// sends the user to the open dialog while no picture is loaded. Save and help
// are handed on as signals; the window runs them. Dithering is a toggle kept
// between runs: it starts as it was left.
//
// A picture is marked loaded only once it has been read: a file that cannot
// be read is reported and leaves the workspace exactly as it was. While the
// save command runs, tool clicks and openFile do nothing.
//
// A picture is read on a thread of its own, so the window keeps painting;
// while it is read the tools do nothing, after half a second the busy
// pointer shows, and the open can be cancelled. Once a picture is shown
// (the old one's memory free), the reduced levels its decoder makes are
// decoded on a thread before the open ends: a save and a turn need them.
// Then its deeper levels are built on a thread too and kept when they are
// done.
//
// The keys' commands fit the picture in the circle, put it back where the
// open put it, undo and redo, and turn it; its pixels are turned on a thread
// under the busy pointer, and meanwhile the tools and keys wait as for an
// open.
class WorkspaceCommands : public QObject {
    Q_OBJECT

public:
    using Tool = tool::Index;
    using enum tool::Index;

    // document: what the commands act on. save: asked whether a save is
    // running. owner: the window the dialogs and notices belong to; may be
    // null.
    WorkspaceCommands(PictureDocument &document, const SaveCommand &save, PictureDialogs &pictureDialogs,
                      UserDialogs &dialogs, QWidget *owner, QObject *parent = nullptr);
    ~WorkspaceCommands() override;

    // Starts opening this file as the open command does once its dialog has
    // chosen it (a dropped file, a path given at start); once the picture is
    // shown, later dialogs start beside it. False when nothing was started: a
    // save or another open runs.
    bool openFile(const QString &path);
    // From the start of an open to openFinished().
    bool opening() const { return m_reader.running() || (m_reducer.running() && m_reduced != Reduced::Turned); }
    // Ends the open running, if any, with the workspace as it was (its
    // reduced levels decoded again before openFinished()). Once the picture
    // is shown the open ends by itself: its reduced levels, which the save
    // needs, take a fraction of a second.
    void cancelOpen();
    // From the start of a turn of the pixels until they are shown with
    // their reduced levels.
    bool turning() const { return m_turner.running() || (m_reducer.running() && m_reduced == Reduced::Turned); }
    // A save, an open or a turn runs: commands do nothing.
    bool busy() const;

    // The busy pointer shows once an open has run this long.
    static constexpr int BusyPointerDelayMs = 500;

public slots:
    void toolClicked(int index);
    void fitInCircle();
    void backToOpenPlace();
    void undo();
    void redo();
    void turn(bool clockwise);

signals:
    // The picture, its place or size, the move mode or dithering changed.
    void changed();
    void saveRequested();
    void aboutRequested();
    // An open has ended: the picture shown, refused (the user has been told)
    // or cancelled.
    void openFinished(bool accepted);
    // While a large picture is decoded, the part the workspace shows of it,
    // to be painted at twips in place of the document's picture until
    // earlyPictureGone(); nothing can be done with it meanwhile.
    void earlyPictureShown(const PictureLevels &part, const QRectF &twips);
    void earlyPictureGone();

private:
    // What the reduced levels being decoded finish: an open that shows its
    // picture, one refused or cancelled, or a turn.
    enum class Reduced { AcceptedOpen, RefusedOpen, Turned };

    void open();
    void toggleDithering();
    void emitIf(bool didChange);
    void decode(const PictureRead &read, const QString &path);
    void finishOpen(const PictureLoadResult &loaded, const PictureRead &read, const QString &path);
    void refused();
    void decodeReduced(Reduced finishing);
    // sources: null when the reduced levels could not be decoded.
    void finishReduced(const PictureLevels &sources);
    void buildLevels();
    void showBusy();
    void endBusy();
    // The picture put as it stood, its pixels turned first where needed.
    void standAs(const PlaceHistory::Entry &standing);
    bool acts() const;

    PictureDocument &m_document;
    const SaveCommand &m_save;
    PictureDialogs &m_pictureDialogs;
    UserDialogs &m_dialogs;
    QWidget *m_owner;
    OffThreadJob m_reader{this};
    OffThreadJob m_reducer{this};
    OffThreadJob m_levelsBuilder{this};
    OffThreadJob m_turner{this};
    QTimer m_busyDelay;
    // The file of the picture shown, for its reduced levels.
    QByteArray m_shownBytes;
    Reduced m_reduced = Reduced::AcceptedOpen;
    bool m_busyShown = false;
};
