#pragma once

#include "app/key_table.h"
#include "app/picture_dialogs.h"
#include "app/save_command.h"
#include "app/wheel_zoom.h"
#include "app/workspace_commands.h"
#include "place/picture_document.h"

#include <QImage>
#include <QWidget>
#include <optional>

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
// The window is a thin shell: the document holds the picture and its place,
// the commands act on it, the view paints it; the window forwards the tool
// strip, the pointer, the arrow keys, the wheel, the shortcuts and dropped
// files to them.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize Size{502, 502};
    // Where the window opens on the screen, logical pixels, when it fits
    // there (WindowPlacement).
    static constexpr QPoint StartPosition{141, 146};

    // dialogs: where every file dialog and notice of the window goes.
    explicit MainWindow(UserDialogs &dialogs, QWidget *parent = nullptr);

    // Starts opening a picture named from outside the dialogs (at start, by
    // a drop) exactly as the open command does with a chosen file; once it
    // is shown, later dialogs start in its folder. False when nothing was
    // started: a save or another open runs.
    bool openPicture(const QString &path);

signals:
    // An open has ended: the picture shown, refused or cancelled.
    void openFinished(bool accepted);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // While a save is under way a close waits: the window and what the
    // encoder reads stay valid. The save closes the window when it is done.
    // An open under way is cancelled.
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Key preview: the key table's previewed keys (the arrows) act wherever
    // the focus is. The wheel over the workspace zooms. While an open runs,
    // Esc cancels it and every other key and the wheel are ignored.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // One picture file dragged from a file manager is taken, anything else
    // refused.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    friend class TestAccess;  // the window's parts, for the tests

    static QPoint openingPosition();
    void buildTitleArea();
    void orderTabs();
    void connectWorkspace();
    void connectSave();
    void connectShortcuts();
    void runKey(const KeyTable::Row &row);
    // The dropped file's path when the drop is taken.
    std::optional<QString> acceptDrop(QDropEvent *event) const;
    void zoomByWheel(int angleDelta);
    void showPicture();
    void showPointer(QPointF workspacePixel);
    void startHeldPress(bool accepted);

    QImage m_skin;  // drawn for the device pixel ratio last painted at
    bool m_iconAsked = false;  // the window icon, drawn once the window first paints
    bool m_translucent = false;  // Wayland alone: the outside is drawn transparent
    WindowMover *m_mover;
    ToolStrip *m_toolStrip;
    WorkspaceView *m_workspace;
    PictureDocument m_document;
    PictureDialogs m_pictureDialogs;
    SaveCommand m_save;
    WorkspaceCommands m_commands;
    WheelZoom m_wheel;
    bool m_keyPreview = false;
    // A workspace press during an open, its button still held.
    struct HeldPress {
        Qt::MouseButton button;
        QPointF at;  // inner-area pixels
    };
    std::optional<HeldPress> m_heldPress;
};
