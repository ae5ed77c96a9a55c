#include "cli/MigrateCommand.h"

#include "cli/CliContext.h"
#include "cli/CommandDispatcher.h"
#include "store/DatabaseUrl.h"
#include "store/StoreMigration.h"

#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

void MigrateCommand::registerIn(CommandDispatcher& dispatcher)
{
    dispatcher.add(u"migrate"_s, u"--to URL"_s, &MigrateCommand::run);
}

int MigrateCommand::run(CliContext& context, const QStringList& args)
{
    QString url;
    if (args.size() == 2 && args.at(0) == u"--to"_s)
        url = args.at(1);
    else if (args.size() == 1 && args.at(0).startsWith(u"--to="_s))
        url = args.at(0).mid(5);
    if (url.trimmed().isEmpty())
        return context.wrongUsage();
    QString error;
    const std::optional<DatabaseUrl> target = DatabaseUrl::parse(url.trimmed(), &error);
    if (!target)
        return context.refuse(error);

    // Always the data folder's files, whichever store the settings choose.
    StoreMigration migration(context.chosen().bizDataFile(), context.chosen().dealerFile());
    const StoreMigration::Result result = migration.run(*target);
    if (!result.done) {
        for (const QString& line : result.message.split(u'\n'))
            context.refuse(line);
        return CliContext::Refused;
    }
    context.out() << "dealers " << result.dealers << "\tdeclarations " << result.declarations << '\n';
    return CliContext::Done;
}
