// The baseline of tessaly-export's start: the least a Qt Core program does
// before it can answer, an application object and a line on standard output.
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream(stdout) << "minimal-core 1\n";
    return 0;
}
