#include "cli/export_job.h"

#include "base/descriptor_device.h"
#include "base/picture_file.h"
#include "base/twips.h"
#include "cli/quiet_standard_error.h"
#include "decoders/picture_format.h"
#include "decoders/picture_loader.h"
#include "face/circle_crop.h"
#include "face/face_writer.h"
#include "front/command_line.h"
#include "front/failure_reason.h"
#include "front/shown_name.h"
#include "place/workspace_geometry.h"
#include "place/workspace_model.h"
#include "render/picture_turn.h"
#include "render/workspace_painter.h"

#include <QTextStream>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

using Action = ExportJob::Arguments::Action;

ExportJob::Arguments invalid(const QString &error) { return {Action::Invalid, {}, error}; }

// Why a value is refused, or nothing when it was stored.
using Refusal = std::optional<QString>;

Refusal storeWhole(const QString &text, int &to)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        return QStringLiteral("要一个整数，而不是“%1”").arg(text);
    to = value;
    return std::nullopt;
}

Refusal storePair(const QString &text, QPoint &to)
{
    const QStringList parts = text.split(QLatin1Char(','));
    QPoint pair;
    if (parts.size() != 2 || storeWhole(parts[0], pair.rx()) || storeWhole(parts[1], pair.ry()))
        return QStringLiteral("要两个以逗号分开的整数，而不是“%1”").arg(text);
    to = pair;
    return std::nullopt;
}

// A drag of a million pixels already leaves any picture far behind; beyond
// it the place in single-precision twips would lose whole pixels.
constexpr qint64 MaxMove = 1000000;

Refusal storeMove(const QString &text, QPoint &to)
{
    QPoint pair;
    if (Refusal refused = storePair(text, pair))
        return refused;
    if (qAbs(qint64(pair.x())) > MaxMove || qAbs(qint64(pair.y())) > MaxMove)
        return QStringLiteral("的两个值都要在 ±%1 像素以内，而不是“%2”").arg(MaxMove).arg(text);
    to = pair;
    return std::nullopt;
}

// Each option once: its name, its value's name (none for a switch), its help
// line and where its value goes. A new option is a new row.
struct OptionRow {
    const char *name;
    const char *valueName;
    const char *description;
    Refusal (*store)(const QString &value, ExportOptions &options);
};

const OptionRow OptionRows[] = {
    {"zoom", "N",
     "从打开时的倍数起缩放 N 步，与窗口相同（0.25 倍以上每步 0.25，以下每步至多缩小三分之一）；N 为负时缩小",
     [](const QString &value, ExportOptions &options) { return storeWhole(value, options.zoomSteps); }},
    {"move", "DX,DY", "像拖动一次一样移动 DX、DY 像素",
     [](const QString &value, ExportOptions &options) { return storeMove(value, options.move); }},
    {"nudge", "KX,KY", "像按方向键一样移动 KX、KY 次（每次 50 缇）；正数向右、向下",
     [](const QString &value, ExportOptions &options) { return storePair(value, options.nudge); }},
    {"rotate", "N", "像按 Ctrl+R 一样把图片顺时针转 N 个直角（打开之后、缩放之前）；N 为负时像 Ctrl+L 逆时针",
     [](const QString &value, ExportOptions &options) { return storeWhole(value, options.turns); }},
    {"dither", "", "像窗口里打开“色彩抖动”一样，以误差扩散选取颜色，使画面更接近原图",
     [](const QString &, ExportOptions &options) -> Refusal {
         options.dither = true;
         return std::nullopt;
     }},
};

std::unique_ptr<CommandLine> commandLine()
{
    auto line = std::make_unique<CommandLine>(
        QStringLiteral("tessaly-export"),
        QStringLiteral("像窗口里一样打开输入图片（居中；放不进工作区的图片缩到刚好盖满圆圈，其余原大），\n"
                       "放好位置，把圆圈里的部分保存为 216 × 216 的 GIF 文件，圆圈以外透明。"));
    for (const OptionRow &row : OptionRows)
        line->addOption(QString::fromUtf8(row.name), QString::fromUtf8(row.valueName),
                        QString::fromUtf8(row.description));
    line->addPositional(QStringLiteral("输入图片"), QStringLiteral("要打开的图片文件；- 为标准输入"),
                        QStringLiteral("输入图片"));
    line->addPositional(QStringLiteral("输出.gif"), QStringLiteral("要写的 GIF 文件；- 为标准输出"),
                        QStringLiteral("输出.gif"));
    return line;
}

// Four turns come back where they began, in place and pixels alike: of
// --rotate N only the remainder is turned, in N's direction.
int quarterTurns(const ExportOptions &options) { return options.turns % 4; }

// The size of a picture of naturalSize once turned.
QSize turnedSize(QSize naturalSize, int turns) { return turns % 2 ? naturalSize.transposed() : naturalSize; }

// "-" names the standard streams, for the input and for the output.
bool isStandardStream(const QString &name) { return name == QLatin1String("-"); }

// "-" is standard input, read whole as a file would be. Only the part of
// the picture the circle shows is decoded where the format allows: the part
// of the level a drawing of the square reads at the place the options give
// a picture of that size.
PictureLevelsResult loadInput(const ExportOptions &options)
{
    const QuietStandardError quiet;
    const bool standard = isStandardStream(options.input);
    const QString name = standard ? QStringLiteral("标准输入") : options.input;
    const auto readsPicture = [](QByteArrayView head) { return PictureFormats::sniff(head) != nullptr; };
    const PictureFile::Read read =
        standard ? PictureFile::readStandardInput(name, readsPicture) : PictureFile::read(options.input);
    if (read.failure)
        return {{}, read.failure};
    // The part is asked for in the picture as read, the drawing reads the
    // turned one.
    return PictureLoader::decodePart(read.bytes, name, [&options](QSize size) {
        WorkspaceModel model;
        ExportJob::place(model, size, options);
        const int turns = quarterTurns(options);
        const QSize turned = turnedSize(size, turns);
        const LevelPart drawn =
            WorkspacePainter::sourceRect(turned, model.pictureRect(), QRectF(WorkspaceGeometry::cropPixels()));
        return LevelPart{PictureTurn::turnedRect(drawn.part, turned, -turns), drawn.level};
    });
}

// The same bytes as a file gets; a failed write is the save's failure.
GifResult writeStandardOutput(CircleCrop &crop, const PictureLevels &picture, const QRectF &pictureTwips,
                              FaceColours colours)
{
    DescriptorDevice out(STDOUT_FILENO, QStringLiteral("标准输出"));
    return FaceWriter::write(crop, picture, pictureTwips, out, colours);
}

}  // namespace

QString ExportJob::failureLine(ExitCode exitCode, const Failure &failure)
{
    const QString what =
        exitCode == UnreadableInput ? QStringLiteral("无法读取图片文件") : QStringLiteral("图片未能生成");
    return QStringLiteral("%1：%2 %3。").arg(what, ShownName::of(failure.path), FailureReason::text(failure));
}

ExportJob::Arguments ExportJob::parse(const QStringList &arguments)
{
    const std::unique_ptr<CommandLine> line = commandLine();
    switch (line->parse(arguments)) {
    case CommandLine::Action::Help: return {Action::Help, {}, {}};
    case CommandLine::Action::Version: return {Action::Version, {}, {}};
    case CommandLine::Action::Invalid: return invalid(line->error());
    case CommandLine::Action::Run: break;
    }
    Arguments parsed;
    for (const OptionRow &row : OptionRows) {
        const QString name = QString::fromUtf8(row.name);
        if (!line->isSet(name))
            continue;
        if (const Refusal refused = row.store(line->value(name), parsed.options))
            return invalid(QStringLiteral("--%1 %2").arg(name, *refused));
    }
    const QStringList files = line->positionalArguments();
    if (files.size() != 2)
        return invalid(files.size() < 2 ? QStringLiteral("缺少输入图片或输出文件")
                                        : QStringLiteral("多余的参数 %1").arg(files[2]));
    parsed.action = Action::Export;
    parsed.options.input = files[0];
    parsed.options.output = files[1];
    return parsed;
}

QString ExportJob::helpText()
{
    return commandLine()->helpText() +
           QStringLiteral("\n所有数值都是整数，可以为负。退出码：0 成功，2 参数有误，3 无法读取输入图片，\n"
                          "4 输出未能写出（原有的输出文件保持不变）。\n");
}

void ExportJob::place(WorkspaceModel &model, QSize naturalSizePx, const ExportOptions &options)
{
    model.open(naturalSizePx);
    const int turns = quarterTurns(options);
    for (int turn = 0; turn < qAbs(turns); ++turn)
        model.turn(turns > 0);
    // A step that does nothing means the factor is at its limit: every further
    // step would do nothing too.
    for (qint64 i = 0; i < qAbs(qint64(options.zoomSteps)); ++i)
        if (!(options.zoomSteps > 0 ? model.zoomIn() : model.zoomOut()))
            break;

    // One drag: press at the picture's corner, one move by the distance, release.
    model.mousePress(Qt::LeftButton, QPointF(0, 0));
    model.mouseMove(QPointF(options.move.x() * twips::PerPixel, options.move.y() * twips::PerPixel));
    model.mouseRelease(Qt::LeftButton);

    // One step per arrow-key press, as the window counts them.
    model.moveBySteps(options.nudge.x(), options.nudge.y());
}

ExportJob::Outcome ExportJob::run(const ExportOptions &options)
{
    const PictureLevelsResult loaded = loadInput(options);
    if (!loaded.ok())
        return {UnreadableInput, loaded.failure};

    WorkspaceModel model;
    place(model, loaded.picture.size(), options);
    // The levels of a turned picture are its sources turned, as in the window.
    const PictureLevels picture = loaded.picture.turned(quarterTurns(options));
    CircleCrop crop;
    const auto colours = options.dither ? FaceColours::Dithered : FaceColours::Nearest;
    const GifResult written = isStandardStream(options.output)
                                  ? writeStandardOutput(crop, picture, model.pictureRect(), colours)
                                  : FaceWriter::write(crop, picture, model.pictureRect(), options.output, {}, colours);
    if (!written.isWritten())
        return {NotWritten, written.failure};
    return {};
}

int ExportJob::execute(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    const Arguments parsed = parse(arguments);
    switch (parsed.action) {
    case Action::Help: out << helpText(); return Success;
    case Action::Version: out << commandLine()->versionText(); return Success;
    case Action::Invalid: err << commandLine()->usageError(parsed.error); return UsageError;
    case Action::Export: break;
    }
    // A GIF on a terminal is noise, and could send it control sequences.
    if (isStandardStream(parsed.options.output) && ::isatty(STDOUT_FILENO)) {
        err << commandLine()->usageError(QStringLiteral("标准输出是终端，GIF 只写到文件或管道"));
        return UsageError;
    }
    const Outcome outcome = run(parsed.options);
    if (outcome.exitCode != Success)
        err << "tessaly-export: " << failureLine(outcome.exitCode, outcome.failure) << '\n';
    return outcome.exitCode;
}
