#pragma once

#include <QImage>
#include <QWidget>

class QLabel;
class PictureButton;
class ToolStrip;
class WindowMover;
class WorkspaceView;

// The main window mainfrm: 502 x 502 logical pixels, no platform chrome, its
// drawn skin giving it a rounded outline. Outside the skin it is see-through
// to the eye and to the pointer (the window's shape is cut from the skin, so
// a picture's pixels are never see-through). On the skin: the title area
// (title icon and text, both drag handles; minimise and close pictures), the
// tool strip PTool and the workspace PRoot.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize Size{502, 502};
    // Where the window opens on the screen, logical pixels.
    static constexpr QPoint StartPosition{141, 146};

    explicit MainWindow(QWidget *parent = nullptr);

    ToolStrip *toolStrip() const { return m_toolStrip; }
    WorkspaceView *workspace() const { return m_workspace; }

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

private:
    void buildTitleArea();

    QImage m_skin;  // drawn for the device pixel ratio last painted at
    bool m_translucent = false;  // Wayland alone: the outside is drawn transparent
    WindowMover *m_mover;
    ToolStrip *m_toolStrip;
    WorkspaceView *m_workspace;
    bool m_saveInProgress = false;
    bool m_closePending = false;
};
