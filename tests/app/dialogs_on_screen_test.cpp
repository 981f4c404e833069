#include "about/about_box.h"
#include "app/key_table.h"
#include "app/picture_dialogs.h"
#include "app/qt_user_dialogs.h"
#include "support/modal_script.h"
#include "support/pictures.h"
#include "ui/window_placement.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

// Run on the six offscreen screens of screens.json: 1280 x 1024 and
// 1024 x 600 pixels, each at pixel ratios 1, 1.5 and 2. Every dialog and
// notice of the window, over an owner in the middle of the screen or in a
// corner, lies wholly on the owner's screen with the frame a window manager
// may add.
TEST(DialogsOnScreen, EveryDialogAndNoticeLiesOnItsOwnersScreen)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 6) << "run with screens.json";
    const QString longPath = "/home/用户名很长的一位用户/图片/2026-12-25-圣诞节-家里的猫-第一张-最后修改/"
                             "IMG-20261225-WA0001-很长很长的文件名-edited-final-version-2.jpg";
    const QImage face = flatPicture({216, 216}, Qt::darkGreen, QImage::Format_ARGB32);
    QtUserDialogs dialogs;
    for (QScreen *screen : screens) {
        const QRect area = screen->availableGeometry();
        const QMargins frame = WindowPlacement::frameAllowance(screen->devicePixelRatio());
        for (const QPoint corner : {area.center() - QPoint(251, 251), area.topLeft(), area.bottomRight()}) {
            QWidget owner;
            owner.setGeometry(QRect(corner, QSize(502, 502)));
            owner.show();
            ASSERT_EQ(owner.screen(), screen);
            PictureDialogs pictureDialogs(dialogs, &owner);
            int shown = 0;
            const auto onScreen = [&](QWidget *modal) {
                SCOPED_TRACE(testing::Message() << screen->name().toStdString() << ", owner at " << corner.x() << ","
                                                << corner.y() << ", " << modal->metaObject()->className());
                EXPECT_TRUE(area.contains(modal->geometry().marginsAdded(frame)))
                    << modal->geometry().x() << "," << modal->geometry().y() << " " << modal->width() << "x"
                    << modal->height() << " in " << area.width() << "x" << area.height();
                ++shown;
                static_cast<QDialog *>(modal)->reject();
            };
            ModalScript script(std::vector<ModalScript::Step>(6, onScreen));
            QString path;
            pictureDialogs.openPic(path);
            pictureDialogs.savePic(path);
            dialogs.notice(&owner, "提示", "您未载入任何图片，请先加载你要处理的图片。");
            dialogs.failureNotice(&owner, "保存失败", "图片未能生成：" + longPath + "\n磁盘已满。");
            dialogs.pictureNotice(&owner, "已完成", "图片已经成功生成。\n" + longPath, face);
            AboutBox::showModal(&owner, KeyTable::lines());
            EXPECT_EQ(shown, 6);
        }
    }
}

}  // namespace
