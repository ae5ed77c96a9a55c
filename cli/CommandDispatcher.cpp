#include "cli/CommandDispatcher.h"

#include "cli/CliContext.h"
#include "settings/ChosenStore.h"
#include "settings/DataFolder.h"
#include "store/StoreCopy.h"

#include <QCoreApplication>
#include <QTextStream>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

void CommandDispatcher::add(const QString& name, const QString& arguments, Handler handler)
{
    m_commands.append({name, arguments, std::move(handler)});
}

const CommandDispatcher::Command* CommandDispatcher::find(const QString& name) const
{
    for (const Command& c : m_commands) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

QString CommandDispatcher::usageLine(const QString& name) const
{
    const Command* c = find(name);
    QString line = u"usage: vardeck-cli [--data DIR] [--database URL] "_s + name;
    if (c && !c->arguments.isEmpty())
        line += u' ' + c->arguments;
    return line;
}

int CommandDispatcher::generalUsage(QTextStream& stream, int status) const
{
    stream << "usage: vardeck-cli [--data DIR] [--database URL] SUBCOMMAND ARGS...\n";
    for (const Command& c : m_commands)
        stream << "  " << c.name << (c.arguments.isEmpty() ? QString() : u' ' + c.arguments) << '\n';
    stream.flush();
    return status;
}

QString CommandDispatcher::rootNeedsDataText()
{
    return u"以 root 身份运行时请用 --data DIR 指明店员的数据文件夹，"
           u"或由管理员在 /etc/xdg/vardeck/HKEY_LOCAL_MACHINE.ini 中设定 dataFolder 或 database"_s;
}

int CommandDispatcher::run(const QStringList& arguments, SettingsStore& settings, QTextStream& out,
                           QTextStream& err) const
{
    QStringList args = arguments;
    QString dataFolder;
    bool dataGiven = false;
    QString database;
    while (!args.isEmpty() && args.first().startsWith(u"--"_s)) {
        const QString option = args.takeFirst();
        if (option == u"--help"_s) {
            generalUsage(out, CliContext::Done);
            out << "exit status: 0 done (an import: every line stored or stored before); 1 refused or "
                   "failed,\n"
                   "  nothing stored (the message on standard error); 2 wrong usage; 3 an import stored "
                   "part\n"
                   "  of its lines: some passed over (named on standard error), a last line cut short, "
                   "stores\n"
                   "  refused, or stopped; the summary on standard output, one line per count\n";
            out.flush();
            return CliContext::Done;
        }
        if (option == u"--database"_s && !args.isEmpty()) {
            database = args.takeFirst();
        } else if (option.startsWith(u"--database="_s)) {
            database = option.mid(11);
        } else if (option == u"--data"_s && !args.isEmpty()) {
            dataFolder = args.takeFirst();
            dataGiven = true;
        } else if (option.startsWith(u"--data="_s)) {
            dataFolder = option.mid(7);
            dataGiven = true;
        } else {
            return generalUsage(err, CliContext::WrongUsage);
        }
        if ((dataGiven && dataFolder.isEmpty()) ||
            (option.startsWith(u"--database"_s) && database.trimmed().isEmpty()))
            return generalUsage(err, CliContext::WrongUsage);
    }
    if (args.isEmpty())
        return generalUsage(err, CliContext::WrongUsage);
    const Command* command = find(args.first());
    if (!command)
        return generalUsage(err, CliContext::WrongUsage);
    const ChosenStore chosen = ChosenStore::resolve(settings, {dataFolder, database});

    // A restore cut off part-way is settled before a command opens the
    // store; migrate reads the data folder's files whatever the store.
    {
        const std::unique_ptr<StoreCopy> copy = command->name == u"migrate"_s
                                                    ? StoreCopy::of(chosen.bizDataFile(), chosen.dealerFile())
                                                    : StoreCopy::of(chosen.business(), chosen.dealers());
        if (const QString settled = copy->settleInterrupted(); !settled.isEmpty())
            err << settled << '\n';
    }

    CliContext context(out, err, usageLine(command->name), settings, chosen);
    // Root's own data folder holds no clerk's data: a backup of it, or an
    // import into it, would succeed and help nobody.
    if (::geteuid() == 0 && !chosen.storeNamed() &&
        DataFolder::besideProgram(QCoreApplication::applicationDirPath()).isEmpty())
        return context.refuse(rootNeedsDataText());
    const int status = command->handler(context, args.mid(1));
    out.flush();
    err.flush();
    return status;
}
