#include "cli/export_job.h"

#include <QCoreApplication>
#include <QTextStream>

// No display needed: painting on a QImage works under a core application.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return ExportJob::execute(app.arguments().mid(1), out, err);
}
