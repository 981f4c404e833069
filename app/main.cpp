#include "app/main_window.h"
#include "tessaly_config.h"

#include <QApplication>

namespace {

// In a Wayland session no client may place its window or cut its shape, but
// XWayland allows both; use it where it is there, unless the user chose.
void preferXWayland()
{
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY") &&
        !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

}  // namespace

int main(int argc, char *argv[])
{
    preferXWayland();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tessaly"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(tessaly::VersionText));
    MainWindow window;
    window.show();
    return app.exec();
}
