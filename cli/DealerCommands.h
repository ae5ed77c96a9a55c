#pragma once

#include <QStringList>

class CliContext;
class CommandDispatcher;

// The dealers: `enterprises` lists them, `add-enterprise` adds one with the
// dealer editor's checks.
class DealerCommands
{
public:
    static void registerIn(CommandDispatcher& dispatcher);

    static int list(CliContext& context, const QStringList& args);
    static int add(CliContext& context, const QStringList& args);
};
