#include "about/about_box.h"

#include "about/link_label.h"
#include "base/twips.h"
#include "tessaly_config.h"
#include "ui/arial_font.h"
#include "ui/artwork.h"
#include "ui/artwork_picture.h"
#include "ui/colours.h"
#include "ui/window_placement.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QUrl>
#include <algorithm>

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

constexpr int KeyListMargin = 8;  // logical pixels

constexpr int ShortestKeyList = 3;  // lines

QLabel *keyListLabel(const QString &text)
{
    auto *line = new QLabel(text);
    line->setFont(arialFont(9));
    return line;
}

// The lines in two columns of keys and words, the first filled first.
QWidget *keyColumns(const AboutBox::KeyLines &keys)
{
    auto *list = new QWidget;
    auto *grid = new QGridLayout(list);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(KeyListMargin);
    grid->setVerticalSpacing(2);
    const qsizetype rows = (keys.size() + 1) / 2;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const int row = int(i % rows);
        const int column = int(i / rows) * 2;
        grid->addWidget(keyListLabel(keys[i].first), row, column);
        grid->addWidget(keyListLabel(keys[i].second), row, column + 1);
    }
    grid->setColumnStretch(1, 1);  // the room left lies between the columns
    return list;
}

}  // namespace

// A title bar without minimise or maximise. Close stays allowed: on X11 the
// window manager takes a window without it as one that may not be closed and
// then refuses Alt+F4 and its own close too, while nothing may refuse a close
// of this box. Where the window manager draws a close button for it, it shows.
AboutBox::AboutBox(QWidget *owner, const KeyLines &keys)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Aboutfrm"));
    setWindowTitle(QStringLiteral("关于..."));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colours::WorkspaceColour);
    setPalette(pal);
    setAutoFillBackground(true);

    auto *logo = new ArtworkPicture(Artwork::Picture::Logo, this);
    logo->setObjectName(QStringLiteral("Image1"));
    logo->move(twips::toPixels(120), twips::toPixels(120));
    addLabels();
    addSeparator(twips::toPixels(3240), "Line1", "Line2");
    addLink();
    addCloseButton();

    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    setFixedSize(Size + QSize(0, keys.isEmpty() ? 0 : addKeyList(keys, *screen)));
    WindowPlacement::fitDialog(this, owner);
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

// An etched line at row y: the white line lies on the lower row of the grey
// one.
void AboutBox::addSeparator(int y, const char *greyName, const char *whiteName)
{
    line(this, greyName, y - 1, 2, QColor(224, 224, 224));
    line(this, whiteName, y, 1, Qt::white);
}

void AboutBox::addLink()
{
    QFont font = arialFont(9);
    font.setUnderline(true);
    auto *link = new LinkLabel(QStringLiteral("访问《Quorvane》最新版本官方页面"),
                               QUrl(QString::fromUtf8(tessaly::ProductPageUrl)), this);
    label(link, "Label5", 240, 3480, font);
    QPalette pal = link->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 192, 0));
    link->setPalette(pal);
    link->setCursor(Artwork::linkCursor());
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

// Below an etched line like the one above the link: the heading "快捷键"
// and the list. A screen too short for three of its lines gets no list: the
// box would not fit on it.
int AboutBox::addKeyList(const KeyLines &keys, const QScreen &screen)
{
    const int separator = Size.height() + 1;
    const int headingTop = separator + KeyListMargin;
    const int top = headingTop + QFontMetrics(arialFont(9, true)).height() + KeyListMargin / 2;
    const int room = WindowPlacement::room(&screen).height() - top - KeyListMargin;
    if (room < ShortestKeyList * QFontMetrics(arialFont(9)).height())
        return 0;
    addSeparator(separator, "KeyLine1", "KeyLine2");
    label(new QLabel(QStringLiteral("快捷键"), this), "LKeys", 240, headingTop * twips::PerPixel, arialFont(9, true));

    auto *area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("KeyList"));
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    area->setWidget(keyColumns(keys));
    const int natural = area->widget()->sizeHint().height();
    const int height = std::min(natural, room);
    // Tab reaches the list only where it scrolls, for its keys to scroll it.
    if (height == natural)
        area->setFocusPolicy(Qt::NoFocus);
    const int left = twips::toPixels(240);
    area->setGeometry(left, top, Size.width() - 2 * left, height);
    return top + height + KeyListMargin - Size.height();
}

void AboutBox::showModal(QWidget *owner, const KeyLines &keys)
{
    AboutBox box(owner, keys);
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
