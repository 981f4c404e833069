#include "app/main_window.h"
#include "app/qt_user_dialogs.h"
#include "base/off_thread_job.h"
#include "front/command_line.h"
#include "tessaly_config.h"

#include <QApplication>
#include <QList>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <fontconfig/fontconfig.h>
#include <memory>
#include <optional>
#include <thread>

namespace {

// Exit codes besides 0: a wrong command line; help or version not written,
// or no display for the window.
constexpr int UsageError = 2;
constexpr int OutputFailed = 1;
constexpr int NoDisplay = 1;

// In a Wayland session no client may place its window or cut its shape, but
// XWayland allows both; use it where it is there, unless the user chose.
void preferXWayland()
{
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY") &&
        !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

// What the command line asks for, settled before the window system is
// touched: help and version need no display.
struct Request {
    int exitCode = 0;
    bool startWindow = false;
    std::optional<QString> picture;
};

// tessaly [PICTURE]: a file manager's "Open with" names the picture.
Request readCommandLine(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    CommandLine line(QStringLiteral("tessaly"), QStringLiteral("把照片裁成 Quorvane 时钟的圆形背景图片"));
    line.addPositional(QStringLiteral("图片"), QStringLiteral("要载入的图片文件"), QStringLiteral("[图片]"));
    const auto write = [](const QString &text, FILE *stream) { std::fputs(text.toLocal8Bit().constData(), stream); };
    switch (line.parse(app.arguments().mid(1))) {
    case CommandLine::Action::Help: write(line.helpText(), stdout); break;
    case CommandLine::Action::Version: write(line.versionText(), stdout); break;
    case CommandLine::Action::Invalid:
        write(line.usageError(line.error()), stderr);
        return {UsageError, false, std::nullopt};
    case CommandLine::Action::Run: {
        const QStringList pictures = line.positionalArguments();
        if (pictures.size() > 1) {
            write(line.usageError(QStringLiteral("一次只能载入一个图片文件")), stderr);
            return {UsageError, false, std::nullopt};
        }
        return {0, true, pictures.isEmpty() ? std::nullopt : std::optional(pictures.front())};
    }
    }
    if (const std::optional<QString> failed = CommandLine::flushStandardOutput(QStringLiteral("tessaly"))) {
        write(*failed, stderr);
        return {OutputFailed, false, std::nullopt};
    }
    return {};
}

// What Qt says while the application starts, held back until it is known
// whether the start succeeds.
struct HeldMessage {
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString text;
};
QList<HeldMessage> heldMessages;

// Qt ends the process (a fatal message, then abort) when it can reach no
// window system; that is said as one line of ours instead, exit 1.
void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        std::fputs(QStringLiteral("tessaly: 无法打开窗口：连接不到显示器。\n").toLocal8Bit().constData(), stderr);
        std::_Exit(NoDisplay);
    }
    heldMessages.append({type, context.file, context.function, context.category, context.line, text});
}

std::unique_ptr<QApplication> startApplication(int &argc, char *argv[])
{
    const QtMessageHandler previous = qInstallMessageHandler(holdMessage);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    for (const HeldMessage &held : std::as_const(heldMessages))
        previous(
            held.type,
            QMessageLogContext(held.file.constData(), held.line, held.function.constData(), held.category.constData()),
            held.text);
    heldMessages.clear();
    return app;
}

}  // namespace

int main(int argc, char *argv[])
{
    const Request request = readCommandLine(argc, argv);
    if (!request.startWindow)
        return request.exitCode;
    preferXWayland();
    // Fontconfig reads its configuration and caches (about 6 ms) while the
    // application connects to the display; the window's first text waits
    // for them otherwise.
    std::thread fontConfiguration(FcInit);
    const std::unique_ptr<QApplication> app = startApplication(argc, argv);
    fontConfiguration.join();
    QTranslator translator;
    CommandLine::loadQtTranslation(translator);
    QCoreApplication::setApplicationName(QStringLiteral("Tessaly"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(tessaly::VersionText));
    // Wayland finds the window's icon through the desktop entry of this name.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(tessaly::DesktopId));
    int exitCode = 0;
    {
        QtUserDialogs dialogs;
        MainWindow window(dialogs);
        window.show();
        // Read on a thread of its own while the window is mapped and painted;
        // the picture, or a notice for an unreadable file, comes from the
        // event loop over the shown window.
        if (request.picture)
            window.openPicture(*request.picture);
        exitCode = app->exec();
    }
    // A decode no longer wanted may still be giving up on its thread; the
    // window is gone and nothing is left to save, so the process ends now
    // rather than wait for it or tear Qt down under it.
    if (OffThreadJob::anyRunning()) {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}
