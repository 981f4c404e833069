#include "app/main_window.h"
#include "app/qt_user_dialogs.h"
#include "tessaly_config.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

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
    if (translator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"), folder))
        app.installTranslator(&translator);
}

}  // namespace

int main(int argc, char *argv[])
{
    preferXWayland();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tessaly"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(tessaly::VersionText));
    QTranslator translator;
    loadQtTranslation(app, translator);
    QtUserDialogs dialogs;
    MainWindow window(dialogs);
    window.show();
    return app.exec();
}
