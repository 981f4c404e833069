/*
 * Runs the real modal windows of QtUserDialogs. Each test first hands its steps to a ModalScript
 * and then makes the call that blocks; a step receives the open modal widget, inspects it and
 * closes it, which lets the call return. File dialogs are examined through Qt's own child widgets,
 * and the files they list are made in the fixture's temporary directory.
 */
#include "app/qt_user_dialogs.h"

#include "app/notice_text.h"
#include "support/modal_script.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <set>

namespace {

// Lets a shown text be compared with the one passed in. NoBreakSpace is not turned back into a
// plain space, so this suits only texts whose path has no spaces.
QString withoutMarks(QString text) { return text.remove(NoticeText::BreakHere).remove(NoticeText::NoBreak); }

// EXPECT rather than ASSERT, because ASSERT can be used only in functions that return void.
QFileDialog *fileDialog(QWidget *modal)
{
    auto *dialog = qobject_cast<QFileDialog *>(modal);
    EXPECT_NE(dialog, nullptr);
    return dialog;
}

void typeAndAccept(QFileDialog *dialog, const QString &name)
{
    // Typed with the focus in the name box, as a user types: only then does
    // the dialog drop a name selected before from its list.
    QApplication::setActiveWindow(dialog);
    auto *edit = dialog->findChild<QLineEdit *>("fileNameEdit");
    edit->setFocus();
    // The box may already hold a suggested name. With it selected, the first key replaces it;
    // otherwise the typed name would be added to the suggestion.
    edit->selectAll();
    QTest::keyClicks(edit, name);
    // accept() is protected in QFileDialog, but a call by name through the meta-object reaches it.
    // On the same thread it runs directly, so this function returns only after any question raised
    // by accept() has been answered.
    QMetaObject::invokeMethod(dialog, "accept");  // as the Open / Save button does
}

// The names the dialog lists in its folder, once they are all in.
std::set<QString> listed(QFileDialog *dialog, size_t atLeast)
{
    // QFileSystemModel reads folders on another thread, so the row count starts low and grows
    // while the event loop runs.
    const auto *model = dialog->findChild<QFileSystemModel *>();
    const QModelIndex root = model->index(dialog->directory().absolutePath());
    (void)QTest::qWaitFor([&] { return size_t(model->rowCount(root)) >= atLeast; }, 5000);
    // A wait that timed out is not reported here: the names that did arrive are returned, and a
    // caller that compares them shows what is lacking.
    std::set<QString> names;
    for (int row = 0; row < model->rowCount(root); ++row)
        names.insert(model->index(row, 0, root).data().toString());
    return names;
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty directory,
// which QTemporaryDir removes at the end.
class QtUserDialogsTest : public testing::Test {
protected:
    void touch(const QString &name) const
    {
        QFile file(dir.filePath(name));
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    FileDialogRequest request(FileDialogRequest::Kind kind, const QString &filter, const QString &suffix = {}) const
    {
        // The last field, the suggested name, is left empty; the save test sets it afterwards.
        return {kind, "标题", filter, suffix, dir.path(), {}};
    }

    QtUserDialogs dialogs;
    QTemporaryDir dir;
};

TEST_F(QtUserDialogsTest, OpenShowsTheDescriptionAloneAndMatchesAnyLetterCase)
{
    // The first five should be listed whatever their letter case. g.txt has the wrong ending, and
    // jpg has no dot, so *.jpg must not match it.
    for (const char *name : {"a.BMP", "b.jpg", "C.JPG", "d.jpeg", "e.Gif", "f.png", "g.txt", "jpg"})
        touch(name);
    QWidget owner;
    std::optional<QString> chosen;
    {
        ModalScript script({[&](QWidget *modal) {
            QFileDialog *dialog = fileDialog(modal);
            EXPECT_EQ(dialog->parentWidget(), &owner);
            EXPECT_EQ(dialog->windowTitle(), "标题");
            // The child widgets looked up below belong to Qt's own dialog, so the platform's
            // native one must not be used.
            EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
            EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
            EXPECT_EQ(dialog->directory().absolutePath(), dir.path());
            const auto *types = dialog->findChild<QComboBox *>("fileTypeCombo");
            ASSERT_EQ(types->count(), 1);
            EXPECT_EQ(types->itemText(0), "主流图片文件(*.bmp;*.jpg;*.gif)");
            // d.jpeg is missing from the description shown in the combo box but present in the
            // pattern group, so its being listed proves that the patterns decide.
            EXPECT_EQ(listed(dialog, 5), (std::set<QString>{"a.BMP", "b.jpg", "C.JPG", "d.jpeg", "e.Gif"}));
            typeAndAccept(dialog, "C.JPG");
        }});
        chosen = dialogs.chooseFile(&owner, request(FileDialogRequest::Kind::Open,
                                                    "主流图片文件(*.bmp;*.jpg;*.gif) (*.bmp *.jpg *.gif *.jpeg)"));
    }
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, dir.filePath("C.JPG"));
}

TEST_F(QtUserDialogsTest, CancelReturnsNothing)
{
    for (const auto kind : {FileDialogRequest::Kind::Open, FileDialogRequest::Kind::Save}) {
        std::optional<QString> chosen;
        {
            ModalScript script({[](QWidget *modal) { fileDialog(modal)->reject(); }});
            chosen = dialogs.chooseFile(nullptr, request(kind, "时钟背景图片(*.gif) (*.gif)", "gif"));
        }
        // A cancelled dialog gives an empty optional, not an empty path, for both kinds.
        EXPECT_FALSE(chosen);
    }
}

// The question is about the name that would be written: old.png typed means
// old.png.gif. Declined, the dialog stays open.
TEST_F(QtUserDialogsTest, SaveSuggestsANameAndAsksAboutTheFinalNameBeforeReplacing)
{
    // With these two files, old.gif clashes as typed, while old.png clashes only once the suffix
    // is added. Nothing stands in the way of new.png or clock.
    touch("old.gif");
    touch("old.png.gif");
    const struct {
        QString typed;
        QString asked;  // empty: no question
        QString chosen;
    } cases[] = {
        {"old.gif", "old.gif", ""},     {"old.png", "old.png.gif", ""},
        {"new.png", "", "new.png.gif"}, {"old.png", "old.png.gif", "old.png.gif"},  // replaced
        {"clock", "", "clock.gif"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        FileDialogRequest save = request(FileDialogRequest::Kind::Save, "时钟背景图片(*.gif) (*.gif)", "gif");
        save.name = "猫-表盘.gif";
        std::optional<QString> chosen;
        {
            // The steps share this pointer by reference. QPointer turns null when the dialog is
            // destroyed, so the last step can tell a dialog that stayed open from one that was
            // closed and replaced.
            QPointer<QFileDialog> dialog;
            std::vector<ModalScript::Step> steps = {[&](QWidget *modal) {
                dialog = fileDialog(modal);
                EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
                EXPECT_EQ(dialog->findChild<QComboBox *>("fileTypeCombo")->itemText(0), "时钟背景图片(*.gif)");
                EXPECT_EQ(dialog->findChild<QLineEdit *>("fileNameEdit")->text(), "猫-表盘.gif");
                typeAndAccept(dialog, c.typed);  // a question blocks until answered
            }};
            // The number of steps follows the case: one when nothing is asked, two when the file
            // is replaced (dialog, question), three when replacing is declined (dialog, question,
            // the same dialog again).
            if (!c.asked.isEmpty())
                steps.push_back([&](QWidget *modal) {
                    auto *question = qobject_cast<QMessageBox *>(modal);
                    ASSERT_NE(question, nullptr);
                    // The added space marks the end of the name, so a question about a longer name
                    // that merely begins with the expected one does not pass.
                    EXPECT_TRUE(question->text().startsWith(c.asked + " ")) << question->text().toStdString();
                    question->button(c.chosen.isEmpty() ? QMessageBox::No : QMessageBox::Yes)->click();
                });
            if (c.chosen.isEmpty())
                steps.push_back([&](QWidget *modal) {
                    EXPECT_EQ(modal, dialog.data()) << "declined: the dialog stays";
                    dialog->reject();
                });
            ModalScript script(std::move(steps));
            chosen = dialogs.chooseFile(nullptr, save);
        }
        // value_or folds a cancelled dialog into the empty string that the table uses for declined
        // cases.
        EXPECT_EQ(chosen.value_or(""), c.chosen.isEmpty() ? "" : dir.filePath(c.chosen));
    }
}

// Sizes, types and dates as the list words them come out whole, and every
// column is in view.
TEST_F(QtUserDialogsTest, FileListShowsEveryColumnUncut)
{
    QDir(dir.path()).mkdir("子文件夹");
    for (const char *name : {"a.bmp", "b.jpeg", "c.gif"})
        touch(name);
    QFile large(dir.filePath("IMG_20240101_123456.jpg"));
    // The size stays just below 1 GiB: 1,000,000 bytes are about 0.95 MiB, which makes some
    // 1023.95 MiB in all and so a long text for the size column.
    ASSERT_TRUE(large.open(QIODevice::WriteOnly) && large.resize(1023LL * 1024 * 1024 + 1'000'000));  // sparse
    for (const auto kind : {FileDialogRequest::Kind::Open, FileDialogRequest::Kind::Save}) {
        ModalScript script({[&](QWidget *modal) {
            QFileDialog *dialog = fileDialog(modal);
            auto *list = dialog->findChild<QTreeView *>();
            ASSERT_NE(list, nullptr);
            // Called for its waiting alone; the names are dropped. When opening, the five entries
            // are the subfolder and the four pictures.
            listed(dialog, kind == FileDialogRequest::Kind::Open ? 5 : 2);
            QTest::qWait(50);  // the sizes and types come in after the names
            const QHeaderView *header = list->header();
            // Starts at 1, leaving out the name column. The cast is needed because
            // sizeHintForColumn() is protected in QTreeView but public in QAbstractItemView; the
            // call is virtual and still reaches the tree's version.
            for (int column = 1; column < header->count(); ++column)
                EXPECT_GE(header->sectionSize(column),
                          static_cast<QAbstractItemView *>(list)->sizeHintForColumn(column))
                    << "column " << column;
            // If the columns together were wider than the viewport, the last ones would be out of
            // view until scrolled to.
            EXPECT_LE(header->length(), list->viewport()->width());
            dialog->reject();
        }});
        dialogs.chooseFile(nullptr, request(kind, "主流图片文件(*.bmp;*.jpg;*.gif) (*.bmp *.jpg *.gif *.jpeg)"));
    }
}

// Openbox offers minimise on every dialog; a minimised modal box would leave
// its owner blocked behind nothing.
TEST_F(QtUserDialogsTest, NoticeComesBackWhenMinimised)
{
    ModalScript script({[&](QWidget *modal) {
        modal->showMinimized();
        // The test does nothing to restore the box, so it must come back by itself within a second
        // while the event loop runs.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !modal->isMinimized(); }, 1000));
        static_cast<QMessageBox *>(modal)->button(QMessageBox::Ok)->click();
    }});
    dialogs.notice(nullptr, "提示", "文字");
}

TEST_F(QtUserDialogsTest, PictureNoticeShowsThePictureInPlaceOfTheIcon)
{
    QImage face(216, 216, QImage::Format_ARGB32);
    face.fill(qRgb(10, 200, 30));
    ModalScript script({[&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "已完成");
        EXPECT_EQ(withoutMarks(box->text()), "图片已经成功生成。\n/out/猫.gif");
        // Images of different formats do not compare equal, and toImage() may choose its own,
        // hence the conversion. Equality also shows that the picture keeps its full 216 by 216
        // size.
        EXPECT_EQ(box->iconPixmap().toImage().convertToFormat(QImage::Format_ARGB32), face);
        box->button(QMessageBox::Ok)->click();
    }});
    dialogs.pictureNotice(nullptr, "已完成", "图片已经成功生成。\n/out/猫.gif", face);
}

// A notice carries the information icon, a failure's the warning icon.
TEST_F(QtUserDialogsTest, NoticesAreModalBoxesWithOneOk)
{
    QWidget owner;
    for (const bool failure : {false, true}) {
        SCOPED_TRACE(failure);
        ModalScript script({[&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->parentWidget(), &owner);
            EXPECT_EQ(box->icon(), failure ? QMessageBox::Warning : QMessageBox::Information);
            EXPECT_EQ(box->windowTitle(), failure ? "打开失败" : "提示");
            // This text holds no path, so it gets no marks and can be compared without
            // withoutMarks().
            EXPECT_EQ(box->text(), "您未载入任何图片，请先加载你要处理的图片。");
            EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
            box->button(QMessageBox::Ok)->click();
        }});
        if (failure)
            dialogs.failureNotice(&owner, "打开失败", "您未载入任何图片，请先加载你要处理的图片。");
        else
            dialogs.notice(&owner, "提示", "您未载入任何图片，请先加载你要处理的图片。");
    }
}

}  // namespace
