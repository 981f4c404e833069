// The baseline of the start-up timing: the least a Qt program can show, a
// frameless window of the main window's size with a title, nothing in it.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setWindowTitle(QStringLiteral("minimal-window"));
    window.setFixedSize(502, 502);
    window.show();
    return app.exec();
}
