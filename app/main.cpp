#include <QApplication>
#include <QWidget>

// Placeholder window until the main window lands.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Tessaly - Quorvane组件"));
    window.resize(502, 502);
    window.show();
    return app.exec();
}
