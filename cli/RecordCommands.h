#pragma once

#include <QStringList>

class CliContext;
class CommandDispatcher;

// The stored declarations: `add`, `list`, `show` and `export-xml`.
class RecordCommands
{
public:
    static void registerIn(CommandDispatcher& dispatcher);

    static int add(CliContext& context, const QStringList& args);
    static int list(CliContext& context, const QStringList& args);
    static int show(CliContext& context, const QStringList& args);
    static int exportXml(CliContext& context, const QStringList& args);
};
