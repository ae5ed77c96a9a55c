#pragma once

#include <QStringList>

class CliContext;
class CommandDispatcher;

// `check --enterprise ID FILE`: the window's input check and VIN check.
class CheckCommand
{
public:
    static void registerIn(CommandDispatcher& dispatcher);
    static int run(CliContext& context, const QStringList& args);
};
