#include "BackupCommands.h"

#include "BackupSettings.h"
#include "CliContext.h"
#include "CommandDispatcher.h"
#include "StoreBackup.h"
#include "StoreRestore.h"

#include <QDateTime>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace {

// Why the files-level commands cannot run on the chosen store: a server has
// nothing of theirs to copy, and a chosen URL that names none is never
// passed over for the files. Empty on the files.
QString storeRefusal(const CliContext& context)
{
    const StoreLocation chosen = context.chosen().business();
    return chosen.isServer() ? BackupCommands::serverStoreText() : chosen.error();
}

} // namespace

void BackupCommands::registerIn(CommandDispatcher& dispatcher)
{
    dispatcher.add(u"backup"_s, u"DEST"_s, &BackupCommands::backup);
    dispatcher.add(u"restore"_s, u"SRC"_s, &BackupCommands::restore);
}

QString BackupCommands::serverStoreText()
{
    return u"数据保存在 PostgreSQL 服务器上，请用服务器自己的工具备份和恢复（pg_dump、pg_restore）。"_s;
}

int BackupCommands::backup(CliContext& context, const QStringList& args)
{
    if (args.size() != 1 || args.first().isEmpty())
        return context.wrongUsage();
    if (const QString refusal = storeRefusal(context); !refusal.isEmpty())
        return context.refuse(refusal);
    const BackupSettings backupSettings(context.settings(), context.chosen().dataFolder());

    StoreBackup backup({context.businessStore().file(), context.dealerStore().file()});
    const StoreBackup::Result r =
        backup.run(args.first(), backupSettings.keep(), QDateTime::currentDateTime());
    if (!r.done)
        return context.refuse(r.message);
    // The new backup stands; the old ones left over are worth a line, not a failure.
    if (!r.rotationProblem.isEmpty())
        context.err() << r.rotationProblem << '\n';
    for (const QString& notice : r.notices)
        context.err() << notice << '\n';
    context.out() << r.folder << '\n';
    return CliContext::Done;
}

int BackupCommands::restore(CliContext& context, const QStringList& args)
{
    if (args.size() != 1 || args.first().isEmpty())
        return context.wrongUsage();
    if (const QString refusal = storeRefusal(context); !refusal.isEmpty())
        return context.refuse(refusal);

    // Not through the context: that would open the files, and a restore
    // needs them closed.
    StoreRestore restore({context.chosen().bizDataFile(), context.chosen().dealerFile()});
    const StoreRestore::Result r = restore.run(args.first(), QDateTime::currentDateTime());
    if (r.outcome != StoreRestore::Outcome::Done)
        return context.refuse(r.message);
    return CliContext::Done;
}
