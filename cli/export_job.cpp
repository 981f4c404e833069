#include "cli/export_job.h"

#include "workspace/circle_crop.h"
#include "workspace/face_writer.h"
#include "workspace/picture_loader.h"
#include "workspace/twips.h"
#include "workspace/workspace_model.h"

#include "tessaly_config.h"

#include <QTextStream>
#include <optional>

namespace {

using Action = ExportJob::Arguments::Action;

ExportJob::Arguments invalid(const QString &error) { return {Action::Invalid, {}, error}; }

std::optional<int> wholeNumber(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<QPoint> numberPair(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    const std::optional<int> x = wholeNumber(parts[0]);
    const std::optional<int> y = wholeNumber(parts[1]);
    return x && y ? std::optional<QPoint>(QPoint(*x, *y)) : std::nullopt;
}

// One press per unit, as the window counts them.
void pressKeys(WorkspaceModel &model, int count, int forwardKey, int backKey)
{
    const int key = count >= 0 ? forwardKey : backKey;
    for (qint64 i = 0; i < qAbs(qint64(count)); ++i)
        model.keyPress(key);
}

// Stores the value of --zoom, --move or --nudge; says why it is refused.
std::optional<QString> setOption(const QString &name, const QString &value, ExportOptions &options)
{
    if (name == QLatin1String("--zoom")) {
        const std::optional<int> steps = wholeNumber(value);
        if (!steps)
            return QStringLiteral("%1 要一个整数，而不是“%2”").arg(name, value);
        options.zoomSteps = *steps;
        return std::nullopt;
    }
    const std::optional<QPoint> pair = numberPair(value);
    if (!pair)
        return QStringLiteral("%1 要两个以逗号分开的整数，而不是“%2”").arg(name, value);
    (name == QLatin1String("--move") ? options.move : options.nudge) = *pair;
    return std::nullopt;
}

QString oneLine(QString text) { return text.replace(QLatin1Char('\n'), QLatin1Char(' ')); }

}  // namespace

ExportJob::Arguments ExportJob::parse(const QStringList &arguments)
{
    Arguments parsed;
    QStringList files;
    QStringList seen;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            files << argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return {Action::Help, {}, {}};
        if (argument == QLatin1String("--version"))
            return {Action::Version, {}, {}};

        // --name VALUE or --name=VALUE; the value may itself start with '-'.
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        const QString name = argument.left(equals);
        if (name != QLatin1String("--zoom") && name != QLatin1String("--move") && name != QLatin1String("--nudge"))
            return invalid(QStringLiteral("未知的选项 %1").arg(argument));
        if (seen.contains(name))
            return invalid(QStringLiteral("选项 %1 只能给一次").arg(name));
        seen << name;
        QString value;
        if (equals >= 0)
            value = argument.mid(equals + 1);
        else if (i + 1 < arguments.size())
            value = arguments[++i];
        else
            return invalid(QStringLiteral("选项 %1 缺少数值").arg(name));

        if (const std::optional<QString> refused = setOption(name, value, parsed.options))
            return invalid(*refused);
    }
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
    return QStringLiteral("用法：tessaly-export [--zoom N] [--move DX,DY] [--nudge KX,KY] 输入图片 输出.gif\n"
                          "\n"
                          "像窗口里一样打开输入图片（居中，原大），放好位置，把圆圈里的部分保存为\n"
                          "216 × 216 的 GIF 文件，圆圈以外透明。\n"
                          "\n"
                          "  --zoom N         缩放 N 步，每步 0.25 倍；N 为负时缩小\n"
                          "  --move DX,DY     像拖动一次一样移动 DX、DY 像素\n"
                          "  --nudge KX,KY    像按方向键一样移动 KX、KY 次（每次 50 缇）；正数向右、向下\n"
                          "  --help           显示本说明\n"
                          "  --version        显示版本\n"
                          "\n"
                          "所有数值都是整数，可以为负。退出码：0 成功，2 参数有误，3 无法读取输入图片，\n"
                          "4 输出文件未能生成（原有的输出文件保持不变）。\n");
}

void ExportJob::place(WorkspaceModel &model, QSize naturalSizePx, const ExportOptions &options)
{
    model.open(naturalSizePx);
    // A step that does nothing means the factor is at its limit: every further
    // step would do nothing too.
    for (qint64 i = 0; i < qAbs(qint64(options.zoomSteps)); ++i)
        if (!(options.zoomSteps > 0 ? model.zoomIn() : model.zoomOut()))
            break;

    // One drag: press at the picture's corner, one move by the distance, release.
    model.mousePress(Qt::LeftButton, QPointF(0, 0));
    model.mouseMove(QPointF(options.move.x() * twips::PerPixel, options.move.y() * twips::PerPixel));
    model.mouseRelease(Qt::LeftButton);

    pressKeys(model, options.nudge.x(), Qt::Key_Right, Qt::Key_Left);
    pressKeys(model, options.nudge.y(), Qt::Key_Down, Qt::Key_Up);
}

ExportJob::Outcome ExportJob::run(const ExportOptions &options)
{
    const PictureLoadResult loaded = PictureLoader::load(options.input);
    if (!loaded.ok())
        return {UnreadableInput, oneLine(loaded.error)};

    WorkspaceModel model;
    place(model, loaded.image.size(), options);
    CircleCrop crop;
    const GifResult written = FaceWriter::write(crop, loaded.image, model.pictureRect(), options.output);
    if (!written.isWritten())
        return {NotWritten, oneLine(written.error)};
    return {};
}

int ExportJob::execute(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    const Arguments parsed = parse(arguments);
    switch (parsed.action) {
    case Action::Help: out << helpText(); return Success;
    case Action::Version: out << "tessaly-export " << tessaly::VersionText << '\n'; return Success;
    case Action::Invalid: err << "tessaly-export: " << parsed.error << "（见 --help）\n"; return UsageError;
    case Action::Export: break;
    }
    const Outcome outcome = run(parsed.options);
    if (outcome.exitCode != Success)
        err << "tessaly-export: " << outcome.error << '\n';
    return outcome.exitCode;
}
