// tessaly-memory-walk PICTURE: the main window opens the picture, zooms it
// out step by step to 0.25 and back to 1, painting after each step, then
// reports its peak resident memory. Runs without a display.
#include "app/main_window.h"
#include "app/tool_strip.h"
#include "app/user_dialogs.h"
#include "app/workspace_commands.h"

#include <QApplication>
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
};

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: tessaly-memory-walk PICTURE\n", stderr);
        return 2;
    }
    NoDialogs dialogs;
    MainWindow window(dialogs);
    window.show();
    if (!window.openPicture(QString::fromLocal8Bit(argv[1])))
        return 1;
    window.grab();
    auto *tools = window.findChild<ToolStrip *>();
    for (int tool : {WorkspaceCommands::ZoomOutTool, WorkspaceCommands::ZoomInTool})
        for (int step = 0; step < 3; ++step) {
            emit tools->toolClicked(tool);
            window.grab();
        }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident memory: %ld kB\n", usage.ru_maxrss);
    return 0;
}
