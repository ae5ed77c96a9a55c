#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class CliContext;
class QTextStream;
class SettingsStore;

// Reads `vardeck-cli [--data DIR] [--database URL] SUBCOMMAND ARGS...` and runs the
// subcommand's handler with ARGS. Each feature adds its subcommands.
class CommandDispatcher
{
public:
    // Gives the exit status: CliContext::Done, Refused or WrongUsage.
    using Handler = std::function<int(CliContext& context, const QStringList& args)>;

    // arguments: how the subcommand's arguments are written in its usage line.
    void add(const QString& name, const QString& arguments, Handler handler);

    // arguments: the command line without the program's name. settings: the
    // store the run reads and writes its settings in, the chosen store's too.
    int run(const QStringList& arguments, SettingsStore& settings, QTextStream& out, QTextStream& err) const;

    QString usageLine(const QString& name) const;

    // Why root is refused when nothing names the data: root's own folder is
    // nobody's, and the folder beside an installed program is never used.
    static QString rootNeedsDataText();

private:
    struct Command
    {
        QString name;
        QString arguments;
        Handler handler;
    };
    const Command* find(const QString& name) const;
    int generalUsage(QTextStream& stream, int status) const;

    QList<Command> m_commands;
};
