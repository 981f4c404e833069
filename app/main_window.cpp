#include "app/main_window.h"

#include "about/about_box.h"
#include "app/arial_font.h"
#include "app/artwork.h"
#include "app/colours.h"
#include "app/picture_button.h"
#include "app/tool_strip.h"
#include "app/twips.h"
#include "app/window_mover.h"
#include "app/window_skin.h"
#include "app/workspace_view.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int HelpTool = 6;

// Wayland lets no client place its window and takes a shape only as the
// input region; there the outside of the skin is drawn transparent instead.
bool waylandOnly() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

PictureButton *picture(Artwork::Picture art, const char *name, double left, double top, QWidget *parent)
{
    auto *element = new PictureButton(art, parent);
    element->setObjectName(QLatin1String(name));
    element->move(twips::toPixels(left), twips::toPixels(top));
    return element;
}

}  // namespace

MainWindow::MainWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_translucent(waylandOnly()),
      m_mover(new WindowMover(this)),
      m_toolStrip(new ToolStrip(this)),
      m_workspace(new WorkspaceView(this))
{
    setObjectName(QStringLiteral("mainfrm"));
    setWindowTitle(QStringLiteral("Tessaly - Quorvane组件"));
    setWindowIcon(Artwork::windowIcon());
    setFixedSize(Size);
    if (m_translucent)
        setAttribute(Qt::WA_TranslucentBackground);
    else
        move(StartPosition);

    buildTitleArea();
    m_toolStrip->move(twips::toPixels(140), twips::toPixels(500));
    m_workspace->move(twips::toPixels(90), twips::toPixels(960));
    connect(m_toolStrip, &ToolStrip::toolClicked, this, [this](int index) {
        if (index == HelpTool)
            AboutBox::showModal(this);
    });
    // The see-through outline: the window's shape is the skin's opaque part,
    // so the desktop shows through and the pointer passes through with or
    // without a compositor. Where the shape is only an input region, the
    // transparent background does the seeing.
    setMask(WindowSkin::mask(size()));
}

void MainWindow::buildTitleArea()
{
    m_mover->addHandle(picture(Artwork::Picture::TitleIcon, "Image3", 120, 70, this));

    auto *title = new QLabel(windowTitle(), this);
    title->setObjectName(QStringLiteral("Label1"));
    title->setFont(arialFont(12, true));
    title->move(twips::toPixels(555), twips::toPixels(105));
    title->adjustSize();
    m_mover->addHandle(title);

    connect(picture(Artwork::Picture::Minimise, "Image1", 6600, 75, this), &PictureButton::clicked, this,
            &QWidget::showMinimized);
    connect(picture(Artwork::Picture::Close, "Image2", 6960, 75, this), &PictureButton::clicked, this,
            &QWidget::close);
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
}

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    // Only presses on bare skin get here: every element takes its own.
    if (event->button() == Qt::LeftButton)
        m_mover->begin(event->globalPosition());
}

void MainWindow::mouseMoveEvent(QMouseEvent *event) { m_mover->follow(event->globalPosition()); }

void MainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_mover->end();
}

void MainWindow::setSaveInProgress(bool inProgress)
{
    m_saveInProgress = inProgress;
    if (!inProgress && m_closePending)
        close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_saveInProgress) {
        m_closePending = true;
        event->ignore();
        return;
    }
    event->accept();
}
