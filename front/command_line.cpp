/*
 * Registers each option and positional for the help text, the options with Qt's parser as well,
 * then turns an argument list into an Action. parse screens the raw arguments first, lets Qt's
 * parser split them, answers help and version, and only then looks at errors, repeated values and
 * file names. Options must therefore be added before parse, and values are read after it. On
 * Invalid, m_error holds the reason, without the program's name that usageError puts in front.
 */
#include "front/command_line.h"

#include "base/failure.h"
#include "front/failure_reason.h"
#include "front/shown_name.h"
#include "tessaly_config.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <numeric>

namespace {

// Columns on a terminal: CJK characters take two.
qsizetype columns(const QString &text)
{
    // Two CJK characters count as 4 although the string's size is 2, so padding by size would push
    // the descriptions out of line.
    return std::accumulate(text.begin(), text.end(), qsizetype(0),
                           [](qsizetype sum, QChar c) { return sum + (c.unicode() >= 0x2E80 ? 2 : 1); });
}

// A single dash followed by more than one character before "--", where no
// option's value stands: Qt's parser would read "-photo.gif" as the bundle
// -p -h -o ..., and so take a file's name for --help. No option of ours is
// written that way.
QString bundledOption(const QStringList &arguments, const QStringList &valueOptions)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--"))
            break;
        // Only the separate form skips an argument. In --zoom=-10 the text after the dashes is no
        // listed name, and the value sits in the same argument, so the next one must still be
        // checked.
        if (argument.startsWith(QLatin1String("--")) && valueOptions.contains(argument.mid(2)))
            ++i;  // its value may begin with a dash: --zoom -10
        else if (argument.size() > 2 && argument.startsWith(QLatin1Char('-')) && argument[1] != QLatin1Char('-'))
            return argument;
    }
    return {};
}

}  // namespace

CommandLine::CommandLine(QString program, QString description)
    : m_program(std::move(program)), m_description(std::move(description))
{
    m_parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    m_parser.addOption(QCommandLineOption(QStringLiteral("version")));
    m_options << Entry{QStringLiteral("-h, --help"), QStringLiteral("显示本说明")}
              << Entry{QStringLiteral("--version"), QStringLiteral("显示版本")};
}

void CommandLine::addOption(const QString &name, const QString &valueName, const QString &description)
{
    m_parser.addOption(QCommandLineOption(name, description, valueName));
    // This list serves twice: bundledOption skips the argument after such a name, and parse
    // refuses the name when it is given more than once.
    if (!valueName.isEmpty())
        m_valueOptions << name;
    // For a switch the empty valueName leaves a space at the end, which trimmed() removes so that
    // it does not widen the help's column.
    m_options << Entry{QStringLiteral("--%1 %2").arg(name, valueName).trimmed(), description};
}

void CommandLine::addPositional(const QString &name, const QString &description, const QString &syntax)
{
    m_positionals << Entry{name, description};
    // Each piece brings its own leading space, so the usage line needs none before %2 and stays
    // tidy without positionals.
    m_syntax += QLatin1Char(' ') + syntax;
}

CommandLine::Action CommandLine::parse(const QStringList &arguments)
{
    if (const QString bundled = bundledOption(arguments, m_valueOptions); !bundled.isEmpty()) {
        m_error = QStringLiteral("未知选项“%1”；以“-”开头的文件名请写在“--”之后").arg(bundled);
        return Action::Invalid;
    }
    // Qt's parser takes the first entry as the program's name and skips it. Unlike process(),
    // parse() neither prints nor exits, and the options it recognised stay set after a failure, so
    // help and version can be answered before the result is looked at.
    const bool parsed = m_parser.parse(QStringList{m_program} + arguments);
    if (m_parser.isSet(QStringLiteral("help")))
        return Action::Help;
    if (m_parser.isSet(QStringLiteral("version")))
        return Action::Version;
    if (!parsed) {
        // Qt's own words name an unknown option without its dashes.
        const QStringList unknown = m_parser.unknownOptionNames();
        // No unknown names means another kind of error, such as a missing value, which Qt words.
        // Otherwise the dashes are put back by length: x becomes -x, zom becomes --zom.
        m_error = unknown.isEmpty()
                      ? qtWordedError(arguments)
                      : QStringLiteral("未知选项“%1%2”").arg(unknown.front().size() == 1 ? "-" : "--", unknown.front());
        return Action::Invalid;
    }
    // value() would quietly return the last of several values, so a repeat is refused here.
    for (const QString &name : std::as_const(m_valueOptions))
        if (m_parser.values(name).size() > 1) {
            m_error = QStringLiteral("选项 --%1 只能给一次").arg(name);
            return Action::Invalid;
        }
    const QStringList files = m_parser.positionalArguments();
    for (qsizetype i = 0; i < files.size(); ++i) {
        // An empty name would be taken as the working folder.
        if (files[i].isEmpty()) {
            m_error = QStringLiteral("“%1”为空")
                          .arg(i < m_positionals.size() ? m_positionals[i].names : QStringLiteral("参数"));
            return Action::Invalid;
        }
        if (Failure::ofName(files[i])) {
            m_error = QStringLiteral("文件名不是有效的 UTF-8 文字：%1").arg(files[i]);
            return Action::Invalid;
        }
    }
    return Action::Run;
}

QString CommandLine::helpText() const
{
    qsizetype width = 0;
    // Both tables share one width, so descriptions line up across options and positionals. The
    // constructor's "-h, --help" makes it at least 10, and "--version", 9 columns, then gets one
    // space of padding.
    for (const QList<Entry> *entries : {&m_options, &m_positionals})
        for (const Entry &entry : *entries)
            width = std::max(width, columns(entry.names));
    const auto table = [width](const QList<Entry> &entries) {
        QString text;
        for (const Entry &entry : entries)
            text += QStringLiteral("  %1%2  %3\n")
                        .arg(entry.names, QString(width - columns(entry.names), QLatin1Char(' ')), entry.description);
        return text;
    };
    // One arg() call with all the strings fills the places in a single pass, so a percent sign and
    // digit inside a description are not taken for another place.
    return QStringLiteral("用法：%1 [选项]%2\n\n%3\n\n选项：\n%4\n参数：\n%5"
                          "\n以“-”开头的文件名请写在“--”之后，或写成 ./-photo.gif。\n")
        .arg(m_program, m_syntax, m_description, table(m_options), table(m_positionals));
}

QString CommandLine::versionText() const
{
    return QStringLiteral("%1 %2\n").arg(m_program, QLatin1String(tessaly::VersionText));
}

QString CommandLine::usageError(const QString &reason) const
{
    // Escaped, a reason that quotes a name stays one line that cannot move
    // the terminal's cursor or retitle it.
    return QStringLiteral("%1: %2（见 --help）\n").arg(m_program, ShownName::of(reason.trimmed()));
}

QString CommandLine::qtWordedError(const QStringList &arguments)
{
    // Static because installTranslator keeps a pointer, not a copy. The comma expression makes the
    // load run once, at the first line that needs it, and yields true even when no translation was
    // found; Qt's untranslated words then serve.
    static QTranslator translator;
    static const bool loaded = (loadQtTranslation(translator), true);
    (void)loaded;
    m_parser.parse(QStringList{m_program} + arguments);
    return m_parser.errorText();
}

void CommandLine::loadQtTranslation(QTranslator &translator)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (translator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                        folder))
        QCoreApplication::installTranslator(&translator);
}

std::optional<QString> CommandLine::flushStandardOutput(const QString &program)
{
    // A successful flush is not enough: an earlier write may have failed already, and the stream's
    // error flag remembers that.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return std::nullopt;
    const Failure failure = Failure::fromErrno(errno, QStringLiteral("标准输出"));
    return QStringLiteral("%1: 无法写出到标准输出：%2。\n").arg(program, FailureReason::text(failure));
}
