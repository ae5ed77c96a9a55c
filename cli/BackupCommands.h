#pragma once

#include <QStringList>

class CliContext;
class CommandDispatcher;

// `backup DEST` takes a checked copy of the store into a new dated subfolder
// of DEST; `restore SRC` puts such a copy back in place of the store.
class BackupCommands
{
public:
    static void registerIn(CommandDispatcher& dispatcher);

    static int backup(CliContext& context, const QStringList& args);
    static int restore(CliContext& context, const QStringList& args);
};
