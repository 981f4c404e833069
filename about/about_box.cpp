#include "about/about_box.h"

#include "about/link_label.h"
#include "tessaly_config.h"
#include "ui/arial_font.h"
#include "ui/artwork.h"
#include "ui/colours.h"
#include "ui/picture_button.h"
#include "base/twips.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QUrl>

namespace {

// A label at a place given in twips, transparent, sized to its text.
QLabel *label(QLabel *label, const char *name, double left, double top, const QFont &font)
{
    label->setObjectName(QLatin1String(name));
    label->setFont(font);
    label->move(twips::toPixels(left), twips::toPixels(top));
    label->adjustSize();
    return label;
}

// A line of the separator: a strip of colour from left to right (twips), of
// the given pixel thickness, its first row at y (pixels).
void line(QWidget *parent, const char *name, int y, int thickness, const QColor &colour)
{
    auto *strip = new QWidget(parent);
    strip->setObjectName(QLatin1String(name));
    const int left = twips::toPixels(120);
    strip->setGeometry(left, y, twips::toPixels(5760) - left, thickness);
    QPalette pal = strip->palette();
    pal.setColor(QPalette::Window, colour);
    strip->setPalette(pal);
    strip->setAutoFillBackground(true);
}

}  // namespace

// A title bar without minimise or maximise. Close stays allowed: on X11 the
// window manager takes a window without it as one that may not be closed and
// then refuses Alt+F4 and its own close too, while nothing may refuse a close
// of this box. Where the window manager draws a close button for it, it shows.
AboutBox::AboutBox(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Aboutfrm"));
    setWindowTitle(QStringLiteral("关于..."));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colours::WorkspaceColour);
    setPalette(pal);
    setAutoFillBackground(true);

    auto *logo = new PictureButton(Artwork::Picture::Logo, this);
    logo->setObjectName(QStringLiteral("Image1"));
    logo->move(twips::toPixels(120), twips::toPixels(120));
    addLabels();
    addSeparator();
    addLink();
    addCloseButton();

    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, Size, screen->geometry()));
    setFixedSize(Size);
}

void AboutBox::addLabels()
{
    label(new QLabel(QStringLiteral("Tessaly"), this), "Label1", 1560, 240, arialFont(24.75, true));
    label(new QLabel(versionText(tessaly::VersionMajor, tessaly::VersionMinor, tessaly::VersionRevision), this),
          "LVersion", 1680, 960, arialFont(9, true));
    label(new QLabel(QStringLiteral("《Quorvane》组件"), this), "Label3", 3840, 960, arialFont(9, true));

    auto *text = new QLabel(description(), this);
    text->setObjectName(QStringLiteral("Lmain"));
    text->setFont(arialFont(9));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setGeometry(twips::toPixels(240, 1440, 5415, 1695));
}

// An etched line: the white line lies on the lower row of the grey one.
void AboutBox::addSeparator()
{
    const int y = twips::toPixels(3240);
    line(this, "Line1", y - 1, 2, QColor(224, 224, 224));
    line(this, "Line2", y, 1, Qt::white);
}

void AboutBox::addLink()
{
    QFont font = arialFont(9);
    font.setUnderline(true);
    auto *link = new LinkLabel(QStringLiteral("访问《Quorvane》最新版本官方页面"), this);
    label(link, "Label5", 240, 3480, font);
    QPalette pal = link->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 192, 0));
    link->setPalette(pal);
    link->setCursor(Artwork::linkCursor());
    // Whether a browser opened is not looked at; the box stays open.
    connect(link, &LinkLabel::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(QString::fromUtf8(tessaly::ProductPageUrl))); });
}

void AboutBox::addCloseButton()
{
    auto *button = new QPushButton(QStringLiteral("关闭"), this);
    button->setObjectName(QStringLiteral("Command1"));
    button->setGeometry(twips::toPixels(4680, 3405, 975, 375));
    button->setDefault(true);
    button->setFocus();
    connect(button, &QPushButton::clicked, this, &QDialog::accept);
}

void AboutBox::showModal(QWidget *owner)
{
    AboutBox box(owner);
    box.exec();
}

QString AboutBox::versionText(int major, int minor, int revision)
{
    return QStringLiteral("V%1.%2.%3").arg(major).arg(minor).arg(revision);
}

QString AboutBox::description()
{
    return QStringLiteral(
        "　　欢迎您使用Velmora的软件。\r\n"
        "　　本小工具属于《Quorvane》的附加组件，用于方便用户快捷地截取自己喜爱的图片，作为《Quorvane》的时钟背景图片。"
        "点击载入自己喜欢的源图片后，可以生成《Quorvane》标准的时钟背景图片。\r\n"
        "　　如果想查看或者下载最新版本的《Quorvane》，请点击下面的绿色链接，访问《Quorvane》的官方页面。");
}
