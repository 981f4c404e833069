#include "cli/export_job.h"
#include "workspace/command_line.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTranslator>

// No display needed: painting on a QImage works under a core application.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTranslator translator;
    CommandLine::loadQtTranslation(app, translator);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int exitCode = ExportJob::execute(app.arguments().mid(1), out, err);
    out.flush();
    if (CommandLine::flushStandardOutput())
        return exitCode;
    err << "tessaly-export: 无法写出到标准输出：" << CommandLine::systemReason() << '\n';
    return exitCode == ExportJob::Success ? ExportJob::NotWritten : exitCode;
}
