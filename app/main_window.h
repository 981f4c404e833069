#pragma once

#include "app/picture_dialogs.h"
#include "app/save_command.h"
#include "app/workspace_commands.h"
#include "app/workspace_model.h"

#include <QImage>
#include <QWidget>

class PictureButton;
class ToolStrip;
class UserDialogs;
class WindowMover;
class WorkspaceView;

// The main window mainfrm: 502 x 502 logical pixels, no platform chrome, its
// drawn skin giving it a rounded outline. Outside the skin it is see-through
// to the eye and to the pointer (the window's shape is cut from the skin, so
// a picture's pixels are never see-through). On the skin: the title area
// (title icon and text, both drag handles; minimise and close pictures), the
// tool strip PTool and the workspace PRoot.
//
// The window is a thin shell: the workspace model holds the picture's place,
// the commands act on it, the view paints it; the window forwards the tool
// strip, the pointer and the arrow keys to them.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize Size{502, 502};
    // Where the window opens on the screen, logical pixels.
    static constexpr QPoint StartPosition{141, 146};

    // dialogs: where every file dialog and notice of the window goes.
    explicit MainWindow(UserDialogs &dialogs, QWidget *parent = nullptr);

    ToolStrip *toolStrip() const { return m_toolStrip; }
    WorkspaceView *workspace() const { return m_workspace; }
    const WorkspaceModel &model() const { return m_model; }
    WorkspaceCommands &commands() { return m_commands; }
    const SaveCommand &saveCommand() const { return m_save; }

    // While a save is under way a close request waits: the window and what
    // the encoder reads stay valid. When the save ends, a waiting close runs.
    void setSaveInProgress(bool inProgress);
    // A close was asked for during the save (it stays true once it ran), so
    // the save skips its completion message.
    bool closePending() const { return m_closePending; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Key preview: the arrow keys move the picture wherever the focus is.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTitleArea();
    void connectWorkspace();
    void connectSave();
    void showPicture();
    void showPointer(QPointF workspacePixel);

    QImage m_skin;  // drawn for the device pixel ratio last painted at
    bool m_translucent = false;  // Wayland alone: the outside is drawn transparent
    WindowMover *m_mover;
    ToolStrip *m_toolStrip;
    WorkspaceView *m_workspace;
    WorkspaceModel m_model;
    PictureDialogs m_pictureDialogs;
    WorkspaceCommands m_commands;
    SaveCommand m_save;
    bool m_keyPreview = false;
    bool m_saveInProgress = false;
    bool m_closePending = false;
};
