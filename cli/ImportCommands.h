#pragma once

#include <QStringList>

class CliContext;
class CommandDispatcher;

// The invoice imports: `import-backup` reads the invoice software's backup
// file, `import-invoices` one dealer's recent invoices from its database.
class ImportCommands
{
public:
    static void registerIn(CommandDispatcher& dispatcher);

    static int importBackup(CliContext& context, const QStringList& args);
    static int importInvoices(CliContext& context, const QStringList& args);
};
