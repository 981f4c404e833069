#pragma once

#include "base/failure.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

class QTextStream;
class WorkspaceModel;

// What tessaly-export is asked to do. Numbers are whole and may be negative.
struct ExportOptions {
    int zoomSteps = 0;  // zoom steps from the open's factor; below 0 zooms out
    QPoint move;  // one drag by this many logical pixels
    QPoint nudge;  // arrow-key presses; positive is right and down
    bool dither = false;  // the colours as the window's dithering tool gives them
    int turns = 0;  // quarter turns clockwise as Ctrl+R gives them; below 0 anticlockwise
    QString input;
    QString output;
};

// tessaly-export without the process around it: reads the arguments, places
// the picture through the same workspace model as the window and saves the
// circle through the same crop and encoder as the save command.
class ExportJob {
public:
    enum ExitCode { Success = 0, UsageError = 2, UnreadableInput = 3, NotWritten = 4 };

    struct Arguments {
        enum class Action { Export, Help, Version, Invalid };
        Action action = Action::Invalid;
        ExportOptions options;
        QString error;  // why the arguments are invalid
    };

    // arguments: without the program's name.
    static Arguments parse(const QStringList &arguments);
    static QString helpText();

    // The steps of the window: open (centred and framed as the window opens
    // it; naturalSizePx is the size as read), the quarter turns, the zoom
    // steps from there (those that do nothing skipped), one drag, the
    // arrow-key presses.
    static void place(WorkspaceModel &model, QSize naturalSizePx, const ExportOptions &options);

    struct Outcome {
        ExitCode exitCode = Success;
        Failure failure;
    };
    static Outcome run(const ExportOptions &options);
    // The line on standard error for a failed export: what failed, the file, why.
    static QString failureLine(ExitCode exitCode, const Failure &failure);

    // The whole command: parse, then help, version or the export. Returns the
    // process's exit code.
    static int execute(const QStringList &arguments, QTextStream &out, QTextStream &err);
};
