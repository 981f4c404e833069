#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QTranslator;

// What the command lines of both programs share: one parser style, --help
// and --version answered before anything else is looked at, a help text in
// Chinese whatever Qt's translations hold, a usage error as one line naming
// the program.
class CommandLine {
public:
    enum class Action { Run, Help, Version, Invalid };

    // program: the name that starts each message and the usage line.
    CommandLine(QString program, QString description);

    // valueName empty: a switch that takes no value.
    void addOption(const QString &name, const QString &valueName, const QString &description);
    void addPositional(const QString &name, const QString &description, const QString &syntax);

    // arguments: without the program's name. Help and version answer whatever
    // else the line holds; a value option given twice is refused.
    Action parse(const QStringList &arguments);
    QString error() const { return m_error; }

    QString value(const QString &name) const { return m_parser.value(name); }
    bool isSet(const QString &name) const { return m_parser.isSet(name); }
    QStringList positionalArguments() const { return m_parser.positionalArguments(); }

    QString helpText() const;
    QString versionText() const;
    // The one line a usage error prints.
    QString usageError(const QString &reason) const;

    // Qt's own texts (its dialogs) in the tool's language, for as long as the
    // translator lives; the parse loads them itself for the errors Qt words.
    static void loadQtTranslation(QTranslator &translator);
    // Flushes standard output: nothing when all that was written reached it,
    // else the line for standard error that says it did not, and why.
    static std::optional<QString> flushStandardOutput(const QString &program);

private:
    // The error of a line Qt's parser refused, in Qt's words: they come in
    // Chinese only once Qt's translation is loaded, which is done here, for
    // the line that needs it, rather than at every start, and the line
    // parsed again.
    QString qtWordedError(const QStringList &arguments);

    struct Entry {
        QString names;  // as the help shows them: "-h, --help", "--zoom N"
        QString description;
    };

    QString m_program;
    QString m_description;
    QCommandLineParser m_parser;
    QList<Entry> m_options;
    QList<Entry> m_positionals;
    QStringList m_valueOptions;
    QString m_syntax;
    QString m_error;
};
