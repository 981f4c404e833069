// tessaly-memory-walk PICTURE [SECOND_PICTURE]: the main window opens the
// picture, zooms it out step by step to the smallest factor and back to 1,
// painting after each step, and reports its peak resident memory; then,
// given a second picture, opens that and reports the peak again. Runs
// without a display.
#include "app/main_window.h"
#include "app/tool_strip.h"
#include "app/user_dialogs.h"
#include "app/workspace_commands.h"
#include "place/picture_document.h"
#include "support/test_access.h"

#include <QApplication>
#include <QEventLoop>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Nothing is asked: the walk opens its picture directly.
class NoDialogs : public UserDialogs {
public:
    std::optional<QString> chooseFile(QWidget *, const FileDialogRequest &) override { return std::nullopt; }
    void notice(QWidget *, const QString &title, const QString &text) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    }
    void failureNotice(QWidget *owner, const QString &title, const QString &text) override
    {
        notice(owner, title, text);
    }
    void pictureNotice(QWidget *owner, const QString &title, const QString &text, const QImage &) override
    {
        notice(owner, title, text);
    }
};

}  // namespace

// Opens the picture and waits until it is shown with its levels built (on
// threads of their own), as a user would see it.
bool openAndSettle(MainWindow &window, const QString &path)
{
    bool accepted = false;
    QEventLoop opened;
    const auto connection = QObject::connect(&window, &MainWindow::openFinished, &opened, [&](bool shown) {
        accepted = shown;
        opened.quit();
    });
    if (window.openPicture(path))
        opened.exec();
    QObject::disconnect(connection);
    while (accepted && !TestAccess::document(window).levels().complete())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    window.grab();
    return accepted;
}

long peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fputs("usage: tessaly-memory-walk PICTURE [SECOND_PICTURE]\n", stderr);
        return 2;
    }
    NoDialogs dialogs;
    MainWindow window(dialogs);
    window.show();
    if (!openAndSettle(window, QString::fromLocal8Bit(argv[1])))
        return 1;
    auto *tools = window.findChild<ToolStrip *>();
    const WorkspaceModel &model = TestAccess::model(window);
    for (float before = 0; before != model.picScale();) {
        before = model.picScale();
        emit tools->toolClicked(WorkspaceCommands::ZoomOutTool);
        window.grab();
    }
    while (model.picScale() < 1) {
        emit tools->toolClicked(WorkspaceCommands::ZoomInTool);
        window.grab();
    }
    std::printf("peak resident memory: %ld kB\n", peakKb());
    if (argc == 3) {
        if (!openAndSettle(window, QString::fromLocal8Bit(argv[2])))
            return 1;
        std::printf("peak resident memory after the second picture: %ld kB\n", peakKb());
    }
    return 0;
}
