#pragma once

#include "app/tool_index.h"
#include "workspace/levels_builder.h"

#include <QObject>

class PictureDialogs;
class PictureDocument;
class QWidget;
class SaveCommand;
class UserDialogs;

// The commands of the tool strip but saving: open, zoom in and out, the move
// tool and help, behind the guard that sends the user to the open dialog
// while no picture is loaded. Save and help are handed on as signals; the
// window runs them.
//
// A picture is marked loaded only once it has been read: a file that cannot
// be read is reported and leaves the workspace exactly as it was. While the
// save command runs, tool clicks and openFile do nothing.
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

    // Opens this file as the open command does once its dialog has chosen
    // it (a dropped file, a path given at start). False when it could not be
    // read (the user has been told) or while a save runs.
    bool openFile(const QString &path);

public slots:
    void toolClicked(int index);

signals:
    // The picture, its place or size, or the move mode changed.
    void changed();
    void saveRequested();
    void aboutRequested();

private:
    void open();
    void emitIf(bool didChange);

    PictureDocument &m_document;
    const SaveCommand &m_save;
    PictureDialogs &m_pictureDialogs;
    UserDialogs &m_dialogs;
    QWidget *m_owner;
    LevelsBuilder m_builder;
};
