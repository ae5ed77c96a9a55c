#include "cli/BackupCommands.h"

#include "backup/BackupSettings.h"
#include "backup/StoreBackup.h"
#include "cli/CliContext.h"
#include "cli/CommandDispatcher.h"
#include "store/StoreCopy.h"

#include <QDateTime>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace {

// The chosen store's own copy, taken without opening the store.
std::shared_ptr<StoreCopy> chosenCopy(const CliContext& context)
{
    return StoreCopy::of(context.chosen().business(), context.chosen().dealers());
}

} // namespace

void BackupCommands::registerIn(CommandDispatcher& dispatcher)
{
    dispatcher.add(u"backup"_s, u"DEST"_s, &BackupCommands::backup);
    dispatcher.add(u"restore"_s, u"SRC"_s, &BackupCommands::restore);
}

int BackupCommands::backup(CliContext& context, const QStringList& args)
{
    if (args.size() != 1 || args.first().isEmpty())
        return context.wrongUsage();
    // A chosen URL that names no server: nothing is made, the files are
    // not taken in its place.
    if (const QString error = context.chosen().business().error(); !error.isEmpty())
        return context.refuse(error);
    const BackupSettings backupSettings(context.settings(), context.chosen().dataFolder());

    StoreBackup backup(StoreCopy::of(context.businessStore(), context.dealerStore()));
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

    // Not through the context: that would open the store, and a restore
    // needs it closed (the files) or empty (a server).
    const StoreCopy::Restored r = chosenCopy(context)->restore(args.first(), QDateTime::currentDateTime());
    if (!r.done)
        return context.refuse(r.message);
    return CliContext::Done;
}
