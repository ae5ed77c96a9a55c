#pragma once

#include <QStringList>

class CliContext;
class CommandDispatcher;

// migrate --to URL: the data folder's files moved onto an empty PostgreSQL database.
class MigrateCommand
{
public:
    static void registerIn(CommandDispatcher& dispatcher);
    static int run(CliContext& context, const QStringList& args);
};
