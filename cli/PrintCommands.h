#pragma once

#include <QStringList>

class CliContext;
class CommandDispatcher;

// The printed declaration: `print-pdf` renders a stored declaration's front
// (and with --instructions the instruction sheet as page 2) to a PDF, `scan`
// reads a declaration back from the symbol on a PDF page or a picture.
class PrintCommands
{
public:
    static void registerIn(CommandDispatcher& dispatcher);

    static int printPdf(CliContext& context, const QStringList& args);
    static int scan(CliContext& context, const QStringList& args);
};
