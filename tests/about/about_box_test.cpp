/*
 * Checks the about box from the outside: its texts, its layout, its key list, the keys and clicks
 * it answers to, and its modal opening. Children are looked up by object name, so renaming one in
 * the box breaks these tests. Tests that ask for the focus widget first show the box and wait for
 * its window to be active. The link test sends the page's URL scheme to a recorder, so no browser
 * starts. The moc include at the end is needed because a Q_OBJECT class is defined in this source
 * file.
 */
#include "about/about_box.h"
#include "tessaly_config.h"
#include "ui/colours.h"
#include "ui/window_placement.h"

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Stands in for the desktop's web browser.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    // In order of arrival with repeats kept, so a test can count the openings as well as check the
    // address.
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls this by its name, given as a string to setUrlHandler(), so it must
    // stay a slot and keep that name.
    void open(const QUrl &url) { opened.append(url); }
};

// Tries a label first, then a button. A name that matches neither gives a marker text, so the
// comparison fails with a readable message.
QString textOf(const AboutBox &box, const char *name)
{
    if (auto *label = box.findChild<QLabel *>(QLatin1String(name)))
        return label->text();
    if (auto *button = box.findChild<QPushButton *>(QLatin1String(name)))
        return button->text();
    return QStringLiteral("<missing>");
}

TEST(AboutBox, VersionTextHasThreePlainNumbers)
{
    const struct {
        int major, minor, revision;
        const char *text;
    } cases[] = {
        {1, 1, 0, "V1.1.0"},  // a revision of 0 still shows
        {1, 9, 3, "V1.9.3"},  // no leading zeros
        {2, 10, 12, "V2.10.12"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AboutBox::versionText(c.major, c.minor, c.revision), c.text);
}

TEST(AboutBox, ShowsItsTexts)
{
    AboutBox box;
    EXPECT_EQ(box.objectName(), "Aboutfrm");
    EXPECT_EQ(box.windowTitle(), QStringLiteral("关于..."));
    // Lmain is only compared with description() here; the wording itself is pinned by the next
    // test.
    const std::pair<const char *, QString> cases[] = {
        {"Label1", "Tessaly"},          {"LVersion", "V1.1.0"},
        {"Label3", "《Quorvane》组件"}, {"Label5", "访问《Quorvane》最新版本官方页面"},
        {"Command1", "关闭"},           {"Lmain", AboutBox::description()},
    };
    for (const auto &[name, text] : cases)
        EXPECT_EQ(textOf(box, name), text) << name;
}

TEST(AboutBox, DescriptionIsThreeIndentedParagraphsJoinedByCrLf)
{
    // Each paragraph starts with two ideographic spaces (U+3000), and no line break follows the
    // last one.
    const QString expected = QStringLiteral(
        "\u3000\u3000欢迎您使用Velmora的软件。\r\n"
        "\u3000\u3000本小工具属于《Quorvane》的附加组件，用于方便用户快捷地截取自己喜爱的图片，"
        "作为《Quorvane》的时钟背景图片。点击载入自己喜欢的源图片后，可以生成《Quorvane》标准的时钟背景图片。\r\n"
        "\u3000\u3000如果想查看或者下载最新版本的《Quorvane》，请点击下面的绿色链接，访问《Quorvane》的官方页面。");
    EXPECT_EQ(AboutBox::description(), expected);
}

void expectElementsAtTheirRects(const AboutBox &box)
{
    // The two lines overlap on purpose of this table: Line1 covers pixel rows 215 and 216, Line2
    // row 216 alone.
    const std::pair<const char *, QRect> cases[] = {
        {"Image1", {8, 8, 72, 72}},  {"Lmain", {16, 96, 361, 113}}, {"Command1", {312, 227, 65, 25}},
        {"Line1", {8, 215, 376, 2}}, {"Line2", {8, 216, 376, 1}},
    };
    for (const auto &[name, rect] : cases)
        EXPECT_EQ(box.findChild<QWidget *>(QLatin1String(name))->geometry(), rect) << name;
    // Only the corners of these labels are fixed. Their size follows the font, so it is compared
    // with the size hint instead of with numbers.
    const std::pair<const char *, QPoint> labels[] = {
        {"Label1", {104, 16}},
        {"LVersion", {112, 64}},
        {"Label3", {256, 64}},
        {"Label5", {16, 232}},
    };
    for (const auto &[name, at] : labels) {
        const auto *label = box.findChild<QLabel *>(QLatin1String(name));
        EXPECT_EQ(label->pos(), at) << name;
        EXPECT_EQ(label->size(), label->sizeHint()) << name;
    }
}

// Five entries, an odd number, so the columns are uneven: three in the first, two in the second.
const AboutBox::KeyLines SomeKeys = {
    {"Ctrl+O", "打开图片"},  {"Ctrl++ / Ctrl+=", "放大"}, {"方向键", "移动图片"},
    {"Esc", "停止打开图片"}, {"Ctrl+Q", "退出"},
};

// The key list lies below the box's own elements and moves none of them.
TEST(AboutBox, ElementsLieAtTheirPixelRects)
{
    for (const AboutBox::KeyLines &keys : {AboutBox::KeyLines(), SomeKeys}) {
        SCOPED_TRACE(keys.size());
        expectElementsAtTheirRects(AboutBox(nullptr, keys));
    }
    EXPECT_EQ(AboutBox().size(), QSize(400, 261));
    EXPECT_EQ(AboutBox(nullptr, SomeKeys).width(), 400);
    // Five keys in two columns take three rows; at 15 pixels a row the box must grow beyond 261 +
    // 45 = 306.
    EXPECT_GT(AboutBox(nullptr, SomeKeys).height(), 261 + 3 * 15);
}

// Two columns, the first filled first; each key beside its words.
TEST(AboutBox, ListsTheKeysItIsGivenInTwoColumns)
{
    AboutBox box(nullptr, SomeKeys);
    auto *list = box.findChild<QWidget *>(QStringLiteral("KeyList"));
    ASSERT_NE(list, nullptr);
    EXPECT_GE(list->y(), 261);
    // Positions are mapped to the box, so labels with different parents can be compared. A text
    // not found records a failure and yields (0, 0), and the test goes on.
    const auto at = [&](const QString &text) {
        for (QLabel *label : list->findChildren<QLabel *>())
            if (label->text() == text)
                return label->mapTo(&box, QPoint(0, 0));
        ADD_FAILURE() << text.toStdString() << " not listed";
        return QPoint();
    };
    for (const auto &[keys, words] : SomeKeys) {
        EXPECT_EQ(at(keys).y(), at(words).y()) << keys.toStdString();
        EXPECT_LT(at(keys).x(), at(words).x()) << keys.toStdString();
    }
    // Esc is the fourth entry, so it heads the second column, level with the first entry and to
    // the right of the first column's words.
    EXPECT_EQ(at("Esc").y(), at("Ctrl+O").y());
    EXPECT_GT(at("Esc").x(), at("打开图片").x());
    EXPECT_GT(at("方向键").y(), at("Ctrl++ / Ctrl+=").y());
    EXPECT_TRUE(list->geometry().bottom() < box.height());
}

// A list taller than the screen scrolls inside a box that fits on it, and
// Tab reaches it to scroll it.
TEST(AboutBox, AKeyListTooLongForTheScreenScrolls)
{
    AboutBox::KeyLines many;
    for (int i = 0; i < 200; ++i)
        many.append({QStringLiteral("F%1").arg(i), QStringLiteral("第 %1 行").arg(i)});
    AboutBox box(nullptr, many);
    EXPECT_LE(box.height(), QGuiApplication::primaryScreen()->availableGeometry().height());
    auto *list = box.findChild<QScrollArea *>(QStringLiteral("KeyList"));
    ASSERT_NE(list, nullptr);
    // A maximum above 0 means the rows are higher than the area showing them.
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0);
    EXPECT_NE(list->focusPolicy(), Qt::NoFocus);
    // A list that fits is no Tab stop, as there is nothing to scroll.
    EXPECT_EQ(AboutBox(nullptr, SomeKeys).findChild<QScrollArea *>(QStringLiteral("KeyList"))->focusPolicy(),
              Qt::NoFocus);
}

TEST(AboutBox, CloseButtonHasTheFocusAndKeysPressIt)
{
    // Each key gets a new box, since the press before it closed the last one.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        AboutBox box;
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus->objectName(), "Command1");
        QTest::keyClick(focus, key);
        EXPECT_FALSE(box.isVisible()) << key;
    }
}

// A left click opens the page, and so do Space, Enter and a screen reader's
// press once Tab has reached the link from the focused close button; the box
// stays open. Its tip and its description to screen readers name the address.
TEST(AboutBox, EachClickOrKeyOnTheLinkOpensThePageAndTheBoxStaysOpen)
{
    const QUrl page(QString::fromUtf8(tessaly::ProductPageUrl));
    UrlRecorder browser;
    QDesktopServices::setUrlHandler(page.scheme(), &browser, "open");
    AboutBox box;
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    auto *link = box.findChild<QLabel *>(QStringLiteral("Label5"));
    // The right click must open nothing: the list checked below holds just the two left clicks.
    QTest::mouseClick(link, Qt::RightButton);
    QTest::mouseClick(link, Qt::LeftButton);
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(browser.opened, QList<QUrl>({page, page}));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), link);
    QTest::keyClick(link, Qt::Key_Space);
    QTest::keyClick(link, Qt::Key_Return);
    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(link);
    EXPECT_EQ(reader->role(), QAccessible::Link);
    EXPECT_EQ(reader->text(QAccessible::Name), link->text());
    EXPECT_EQ(reader->text(QAccessible::Description), page.toString());
    EXPECT_EQ(link->toolTip(), page.toString());
    // The fifth opening, after two clicks, Space and Return.
    reader->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Unset while the recorder still exists, so the handler never points to a destroyed object.
    QDesktopServices::unsetUrlHandler(page.scheme());

    EXPECT_EQ(browser.opened, QList<QUrl>({page, page, page, page, page}));
    EXPECT_TRUE(box.isVisible());
}

// Centred on its owner, not on the screen: the box with the frame a window
// manager adds to it.
TEST(AboutBox, OpensModalAndCentredOverItsOwner)
{
    QWidget owner;
    owner.setGeometry(100, 80, 502, 502);
    owner.show();
    // Opened twice, to show that closing the box leaves the owner ready for another.
    for (int opening = 0; opening < 2; ++opening) {
        bool opened = false;
        // Queued beforehand because showModal() returns only once the box is closed; the checks
        // run in its event loop, and the close() at their end lets it return.
        QTimer::singleShot(0, [&] {
            QWidget *shown = QApplication::activeModalWidget();
            opened = shown != nullptr;
            if (!shown)
                return;
            EXPECT_EQ(shown->parentWidget(), &owner);
            const QMargins frame = WindowPlacement::frameAllowance(owner.screen()->devicePixelRatio());
            // geometry() leaves out the window frame, so the allowance is added before the centres
            // are compared.
            const QPoint offCentre = shown->geometry().marginsAdded(frame).center() - owner.frameGeometry().center();
            // One pixel is allowed for rounding: a span from 100 to 601 has its centre at 350.5,
            // which QRect gives as 350.
            EXPECT_LE(std::max(std::abs(offCentre.x()), std::abs(offCentre.y())), 1);
            EXPECT_EQ(textOf(*static_cast<AboutBox *>(shown), "LVersion"), "V1.1.0");
            shown->close();
        });
        AboutBox::showModal(&owner);
        EXPECT_TRUE(opened);
        EXPECT_TRUE(owner.findChildren<AboutBox *>().isEmpty());
    }
}

}  // namespace

#include "about_box_test.moc"
