#include "cli/export_job.h"
#include "front/command_line.h"

#include <QCoreApplication>
#include <QTextStream>

// No display needed: painting on a QImage works under a core application.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int exitCode = ExportJob::execute(app.arguments().mid(1), out, err);
    out.flush();
    if (const std::optional<QString> failed = CommandLine::flushStandardOutput(QStringLiteral("tessaly-export"))) {
        err << *failed;
        return exitCode == ExportJob::Success ? ExportJob::NotWritten : exitCode;
    }
    return exitCode;
}
