#include "app/qt_user_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace {

// Acts on the modal windows as they come up, one step each: a step runs
// when a modal window shows that is not the one the step before acted on
// (a nested message box, or its dialog again once that box has gone).
class ModalScript {
public:
    using Step = std::function<void(QWidget *)>;

    explicit ModalScript(std::vector<Step> steps) : m_steps(std::move(steps)) { poll(); }
    ~ModalScript() { EXPECT_EQ(m_next, m_steps.size()) << "not every step ran"; }

private:
    void poll()
    {
        if (m_next == m_steps.size())
            return;
        // Scheduled before the step runs: a step may block in a nested loop.
        QTimer::singleShot(10, &m_context, [this] { poll(); });
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == m_last || !modal->isVisible())
            return;
        m_last = modal;
        m_steps[m_next++](modal);
    }

    QObject m_context;  // cancels the pending poll when the script ends
    std::vector<Step> m_steps;
    size_t m_next = 0;
    QPointer<QWidget> m_last;
};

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
    edit->selectAll();
    QTest::keyClicks(edit, name);
    QMetaObject::invokeMethod(dialog, "accept");  // as the Open / Save button does
}

// The names the dialog lists in its folder, once they are all in.
std::set<QString> listed(QFileDialog *dialog, size_t atLeast)
{
    const auto *model = dialog->findChild<QFileSystemModel *>();
    const QModelIndex root = model->index(dialog->directory().absolutePath());
    (void)QTest::qWaitFor([&] { return size_t(model->rowCount(root)) >= atLeast; }, 5000);
    std::set<QString> names;
    for (int row = 0; row < model->rowCount(root); ++row)
        names.insert(model->index(row, 0, root).data().toString());
    return names;
}

class QtUserDialogsTest : public testing::Test {
protected:
    void touch(const QString &name) const
    {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    FileDialogRequest request(FileDialogRequest::Kind kind, const QString &filter, const QString &suffix = {}) const
    {
        return {kind, "标题", filter, suffix, dir.path()};
    }

    QtUserDialogs dialogs;
    QTemporaryDir dir;
};

TEST_F(QtUserDialogsTest, OpenShowsTheDescriptionAloneAndMatchesAnyLetterCase)
{
    for (const char *name : {"a.BMP", "b.jpg", "C.JPG", "d.jpeg", "e.Gif", "f.png", "g.txt", "jpg"})
        touch(name);
    QWidget owner;
    std::optional<QString> chosen;
    {
        ModalScript script({[&](QWidget *modal) {
            QFileDialog *dialog = fileDialog(modal);
            EXPECT_EQ(dialog->parentWidget(), &owner);
            EXPECT_EQ(dialog->windowTitle(), "标题");
            EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
            EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
            EXPECT_EQ(dialog->directory().absolutePath(), dir.path());
            const auto *types = dialog->findChild<QComboBox *>("fileTypeCombo");
            ASSERT_EQ(types->count(), 1);
            EXPECT_EQ(types->itemText(0), "主流图片文件(*.bmp;*.jpg;*.gif)");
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
        EXPECT_FALSE(chosen);
    }
}

TEST_F(QtUserDialogsTest, SaveAsksBeforeReplacingAndAddsTheSuffix)
{
    touch("old.gif");
    std::optional<QString> chosen;
    {
        QPointer<QFileDialog> save;
        ModalScript script({
            [&](QWidget *modal) {
                save = fileDialog(modal);
                EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
                EXPECT_EQ(save->defaultSuffix(), "gif");
                EXPECT_EQ(save->findChild<QComboBox *>("fileTypeCombo")->itemText(0), "时钟背景图片(*.gif)");
                typeAndAccept(save, "old.gif");  // asks; blocks until answered
            },
            [&](QWidget *modal) {
                auto *question = qobject_cast<QMessageBox *>(modal);
                ASSERT_NE(question, nullptr);
                question->button(QMessageBox::No)->click();  // keep the dialog open
            },
            [&](QWidget *modal) {
                EXPECT_EQ(modal, save.data());
                typeAndAccept(save, "clock");
            },
        });
        chosen =
            dialogs.chooseFile(nullptr, request(FileDialogRequest::Kind::Save, "时钟背景图片(*.gif) (*.gif)", "gif"));
    }
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, dir.filePath("clock.gif"));
}

TEST_F(QtUserDialogsTest, NoticeIsAModalInformationBoxWithOneOk)
{
    QWidget owner;
    ModalScript script({[&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->parentWidget(), &owner);
        EXPECT_EQ(box->icon(), QMessageBox::Information);
        EXPECT_EQ(box->windowTitle(), "提示");
        EXPECT_EQ(box->text(), "您未载入任何图片，请先加载你要处理的图片。");
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        box->button(QMessageBox::Ok)->click();
    }});
    dialogs.notice(&owner, "提示", "您未载入任何图片，请先加载你要处理的图片。");
}

}  // namespace
