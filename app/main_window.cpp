#include "app/main_window.h"

#include "about/about_box.h"
#include "app/dropped_picture.h"
#include "app/tool_button.h"
#include "app/tool_strip.h"
#include "app/window_mover.h"
#include "app/window_skin.h"
#include "app/workspace_view.h"
#include "base/twips.h"
#include "ui/arial_font.h"
#include "ui/artwork.h"
#include "ui/artwork_picture.h"
#include "ui/colours.h"
#include "ui/picture_button.h"
#include "ui/window_placement.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <cstdlib>

namespace {

// Wayland lets no client place its window and takes a shape only as the
// input region; there the outside of the skin is drawn transparent instead.
bool waylandOnly() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

// Element: ArtworkPicture or PictureButton.
template <class Element>
Element *picture(Artwork::Picture art, const char *name, double left, double top, QWidget *parent)
{
    auto *element = new Element(art, parent);
    element->setObjectName(QLatin1String(name));
    element->move(twips::toPixels(left), twips::toPixels(top));
    return element;
}

}  // namespace

MainWindow::MainWindow(UserDialogs &dialogs, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_translucent(waylandOnly()),
      m_mover(new WindowMover(this)),
      m_toolStrip(new ToolStrip(this)),
      m_workspace(new WorkspaceView(this)),
      m_pictureDialogs(dialogs, this),
      m_save(m_pictureDialogs, dialogs),
      m_commands(m_document, m_save, m_pictureDialogs, dialogs, this)
{
    setObjectName(QStringLiteral("mainfrm"));
    setWindowTitle(QStringLiteral("Tessaly - Quorvane组件"));
    setFixedSize(Size);
    if (m_translucent)
        setAttribute(Qt::WA_TranslucentBackground);
    else
        move(openingPosition());

    buildTitleArea();
    m_toolStrip->move(twips::toPixels(140), twips::toPixels(500));
    m_workspace->move(twips::toPixels(90), twips::toPixels(960));
    connectWorkspace();
    connectSave();
    connectShortcuts();
    orderTabs();
    showPicture();  // the dithering kept from the last run
    setAcceptDrops(true);
    // The see-through outline: the window's shape is the skin's opaque part,
    // so the desktop shows through and the pointer passes through with or
    // without a compositor. Where the shape is only an input region, the
    // transparent background does the seeing.
    setMask(WindowSkin::mask(size()));
}

// StartPosition, unless the window would not be wholly on the screen there.
QPoint MainWindow::openingPosition()
{
    QScreen *screen = QGuiApplication::screenAt(StartPosition);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? WindowPlacement::place(StartPosition, Size, screen->availableGeometry()) : StartPosition;
}

void MainWindow::buildTitleArea()
{
    m_mover->addHandle(picture<ArtworkPicture>(Artwork::Picture::TitleIcon, "Image3", 120, 70, this));

    auto *title = new QLabel(windowTitle(), this);
    title->setObjectName(QStringLiteral("Label1"));
    title->setFont(arialFont(12, true));
    title->move(twips::toPixels(555), twips::toPixels(105));
    title->adjustSize();
    m_mover->addHandle(title);

    // The two faces carry no tool tip; screen readers still name them.
    auto *minimise = picture<PictureButton>(Artwork::Picture::Minimise, "Image1", 6600, 75, this);
    minimise->setAccessibleName(QStringLiteral("最小化"));
    connect(minimise, &PictureButton::clicked, this, &QWidget::showMinimized);
    auto *close = picture<PictureButton>(Artwork::Picture::Close, "Image2", 6960, 75, this);
    close->setAccessibleName(QStringLiteral("关闭"));
    connect(close, &PictureButton::clicked, this, &QWidget::close);
}

// Tab runs from the workspace, which the window focuses when it opens,
// through the tools from left to right to minimise and close.
void MainWindow::orderTabs()
{
    QWidget *previous = m_workspace;
    const auto follow = [&previous](QWidget *next) {
        setTabOrder(previous, next);
        previous = next;
    };
    for (int index = tool::OpenTool; index <= tool::HelpTool; ++index)
        follow(m_toolStrip->button(index));
    follow(findChild<PictureButton *>(QStringLiteral("Image1")));
    follow(findChild<PictureButton *>(QStringLiteral("Image2")));
}

void MainWindow::connectWorkspace()
{
    connect(&m_commands, &WorkspaceCommands::openFinished, this, &MainWindow::startHeldPress);
    connect(&m_commands, &WorkspaceCommands::openFinished, this, &MainWindow::openFinished);
    connect(&m_commands, &WorkspaceCommands::earlyPictureShown, m_workspace, &WorkspaceView::showEarlyPicture);
    connect(&m_commands, &WorkspaceCommands::earlyPictureGone, m_workspace, &WorkspaceView::clearEarlyPicture);
    m_workspace->installEventFilter(this);
    connect(m_toolStrip, &ToolStrip::toolClicked, &m_commands, &WorkspaceCommands::toolClicked);
    connect(&m_commands, &WorkspaceCommands::changed, this, &MainWindow::showPicture);
    connect(&m_commands, &WorkspaceCommands::aboutRequested, this,
            [this] { AboutBox::showModal(this, KeyTable::lines()); });
    m_workspace->setDocument(&m_document);
    // While an open runs nothing is dragged: the picture shown may be the
    // early part of the next one. The press waits for the open's end.
    connect(m_workspace, &WorkspaceView::pressed, this, [this](Qt::MouseButton button, QPointF at) {
        if (m_commands.opening()) {
            m_heldPress = HeldPress{button, at};
            return;
        }
        m_document.workspacePress(button, at);
        showPointer(at);
    });
    connect(m_workspace, &WorkspaceView::moved, this, [this](Qt::MouseButtons, QPointF at) {
        if (m_document.model().workspaceMove(at))
            m_workspace->update();
        showPointer(at);
    });
    connect(m_workspace, &WorkspaceView::released, this, [this](Qt::MouseButton button, QPointF at) {
        if (m_heldPress && m_heldPress->button == button)
            m_heldPress.reset();
        m_document.workspaceRelease(button, QGuiApplication::mouseButtons());
        showPointer(at);
    });
}

// The early part lay where the picture now lies, so the press grabs the
// point it was made on; the next move drags from there.
void MainWindow::startHeldPress(bool accepted)
{
    const std::optional<HeldPress> press = std::exchange(m_heldPress, std::nullopt);
    if (!accepted || !press)
        return;
    m_document.workspacePress(press->button, press->at);
    showPointer(press->at);
}

void MainWindow::connectSave()
{
    connect(&m_commands, &WorkspaceCommands::saveRequested, this, [this] { m_save.run(this, m_document); });
    connect(&m_save, &SaveCommand::closeDue, this, &QWidget::close);
}

// The key table's shortcuts. A shortcut ends a drag in progress: a dialog
// it opens takes the mouse, and the release would never reach the picture.
void MainWindow::connectShortcuts()
{
    for (const KeyTable::Row &row : KeyTable::rows()) {
        if (KeyTable::previewed(row))
            continue;
        connect(new QShortcut(row.keys, this), &QShortcut::activated, this, [this, &row] {
            m_document.workspaceRelease(Qt::LeftButton, Qt::NoButton);
            runKey(row);
        });
    }
}

void MainWindow::runKey(const KeyTable::Row &row)
{
    using Command = KeyTable::Command;
    switch (row.command) {
    case Command::Tool: m_commands.toolClicked(row.tool); break;
    case Command::Move:
        if (m_document.change(
                [&row](WorkspaceModel &model) { return model.moveBySteps(row.steps.x(), row.steps.y()); }))
            m_workspace->update();
        break;
    case Command::FitInCircle: m_commands.fitInCircle(); break;
    case Command::BackToOpenPlace: m_commands.backToOpenPlace(); break;
    case Command::Undo: m_commands.undo(); break;
    case Command::Redo: m_commands.redo(); break;
    case Command::TurnClockwise: m_commands.turn(true); break;
    case Command::TurnAnticlockwise: m_commands.turn(false); break;
    case Command::CancelOpen: m_commands.cancelOpen(); break;
    case Command::Quit: close(); break;
    }
}

bool MainWindow::openPicture(const QString &path) { return m_commands.openFile(QFileInfo(path).absoluteFilePath()); }

// Copy, never move: the file manager must keep its file.
std::optional<QString> MainWindow::acceptDrop(QDropEvent *event) const
{
    std::optional<QString> path;
    if (!m_commands.busy() && (event->possibleActions() & Qt::CopyAction))
        path = DroppedPicture::path(*event->mimeData());
    if (!path) {
        event->ignore();
        return std::nullopt;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return path;
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event) { acceptDrop(event); }

void MainWindow::dragMoveEvent(QDragMoveEvent *event) { acceptDrop(event); }

void MainWindow::dropEvent(QDropEvent *event)
{
    // Opened once the drop has ended: a notice for an unreadable file must
    // not hold the file manager's drag open.
    if (const std::optional<QString> path = acceptDrop(event))
        QTimer::singleShot(0, this, [this, path = *path] { openPicture(path); });
}

// Whole notches zoom by the tools' quarter steps. Before any picture the
// wheel does nothing: the guard's notice is for the buttons. During a save
// the turns are not counted either, as the tools are ignored then.
void MainWindow::zoomByWheel(int angleDelta)
{
    if (!m_document.model().picLoaded() || m_commands.busy())
        return;
    const int notches = m_wheel.add(angleDelta);
    const int tool = notches > 0 ? WorkspaceCommands::ZoomInTool : WorkspaceCommands::ZoomOutTool;
    for (int step = std::abs(notches); step > 0; --step)
        m_commands.toolClicked(tool);
}

void MainWindow::showPicture()
{
    m_toolStrip->setMoveMode(m_document.model().moveMode());
    m_toolStrip->setDithering(m_document.faceColours() == FaceColours::Dithered);
    m_workspace->showDocument();
}

void MainWindow::showPointer(QPointF workspacePixel)
{
    switch (m_document.model().pointerAt(workspacePixel)) {
    case WorkspaceModel::Pointer::Default: m_workspace->unsetCursor(); break;
    case WorkspaceModel::Pointer::OpenHand: m_workspace->setCursor(Artwork::openHandCursor()); break;
    case WorkspaceModel::Pointer::GrabbingHand: m_workspace->setCursor(Artwork::grabbingHandCursor()); break;
    }
}

void MainWindow::showEvent(QShowEvent *event)
{
    // The window's own handle sees each key once, before the focused
    // element; an application-wide filter would see keys passed on twice.
    if (!m_keyPreview && windowHandle()) {
        windowHandle()->installEventFilter(this);
        m_keyPreview = true;
    }
    QWidget::showEvent(event);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_workspace) {
        if (event->type() != QEvent::Wheel)
            return false;
        zoomByWheel(static_cast<QWheelEvent *>(event)->angleDelta().y());
        return true;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const KeyTable::Row *row =
        event->type() == QEvent::KeyPress ? KeyTable::previewRow(key->key(), key->modifiers()) : nullptr;
    if (m_commands.opening() || m_commands.turning()) {
        if (row && row->command == KeyTable::Command::CancelOpen)
            runKey(*row);
        return true;
    }
    if (row)
        runKey(*row);
    return QWidget::eventFilter(watched, event);  // the key goes on as usual
}

void MainWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_translucent)
        painter.fillRect(rect(), colours::ColourKey);
    const qreal dpr = devicePixelRatioF();
    if (m_skin.isNull() || m_skin.devicePixelRatio() != dpr)
        m_skin = WindowSkin::image(dpr);
    painter.drawImage(0, 0, m_skin);
    // The task bar's icon (the frameless window shows none itself) follows
    // the first paint: its five sizes took about 2 ms before the window was
    // mapped, 6 ms when they were the first artwork drawn.
    if (!m_iconAsked) {
        m_iconAsked = true;
        QTimer::singleShot(0, this, [this] { setWindowIcon(Artwork::windowIcon()); });
    }
}

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    // Only presses on bare skin get here: every element takes its own.
    m_mover->press(event->globalPosition());
    if (event->button() == Qt::LeftButton)
        m_mover->begin();
}

void MainWindow::mouseMoveEvent(QMouseEvent *event) { m_mover->follow(event->globalPosition()); }

void MainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_mover->end();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    m_commands.cancelOpen();
    if (m_save.deferClose())
        event->ignore();
    else
        event->accept();
}
