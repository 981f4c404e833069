#include "app/main_window.h"
#include "app/qt_user_dialogs.h"
#include "tessaly_config.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// In a Wayland session no client may place its window or cut its shape, but
// XWayland allows both; use it where it is there, unless the user chose.
void preferXWayland()
{
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY") &&
        !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

// Qt's own dialogs and buttons speak the tool's language too.
void loadQtTranslation(QApplication &app, QTranslator &translator)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (translator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                        folder))
        app.installTranslator(&translator);
}

// tessaly [PICTURE]: a file manager's "Open with" names the picture. The
// parser answers --help and --version itself and ends the program on a
// wrong command line.
std::optional<QString> pictureArgument(const QApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("把照片裁成 Quorvane 时钟的圆形背景图片"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("picture"), QStringLiteral("要载入的图片文件（BMP、JPEG 或 GIF）"),
                                 QStringLiteral("[picture]"));
    parser.process(app);
    const QStringList pictures = parser.positionalArguments();
    if (pictures.size() > 1) {
        fputs(qPrintable(QStringLiteral("tessaly: 一次只能载入一个图片文件\n") + parser.helpText()), stderr);
        std::exit(2);
    }
    if (pictures.isEmpty())
        return std::nullopt;
    return pictures.front();
}

}  // namespace

int main(int argc, char *argv[])
{
    preferXWayland();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tessaly"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(tessaly::VersionText));
    // Wayland finds the window's icon through the desktop entry of this name.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(tessaly::DesktopId));
    const std::optional<QString> picture = pictureArgument(app);
    QTranslator translator;
    loadQtTranslation(app, translator);
    QtUserDialogs dialogs;
    MainWindow window(dialogs);
    window.show();
    // Opened from the running event loop, so that a notice for an unreadable
    // file comes over the shown window.
    if (picture)
        QTimer::singleShot(0, &window, [&window, path = *picture] { window.openPicture(path); });
    return app.exec();
}
