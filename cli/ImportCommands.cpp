#include "cli/ImportCommands.h"

#include "cli/CliContext.h"
#include "cli/CommandDispatcher.h"
#include "import/BackupImport.h"
#include "import/ImportSummary.h"
#include "import/InvoiceConnection.h"
#include "import/InvoiceImport.h"
#include "import/InvoiceLogin.h"
#include "platform/Clock.h"
#include "settings/Registry.h"
#include "store/DBClass.h"
#include "store/EDBClass.h"

#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace {

// The summary as a script reads it: the counts on standard output, the lines
// passed over on standard error, and the exit status telling whether all,
// some or none of the file is in the store.
int reportSummary(CliContext& context, const ImportSummary& summary)
{
    for (const QString& line : summary.countLines())
        context.out() << line << '\n';
    context.out().flush();
    for (const QString& line : summary.namedLines())
        context.prompt().warning(line);
    if (summary.isComplete())
        return CliContext::Done;
    return summary.stored + summary.alreadyStored > 0 ? CliContext::DoneInPart : CliContext::Refused;
}

} // namespace

void ImportCommands::registerIn(CommandDispatcher& dispatcher)
{
    dispatcher.add(u"import-backup"_s, u"FILE"_s, &ImportCommands::importBackup);
    dispatcher.add(u"import-invoices"_s, u"--enterprise ID [--dsn NAME]"_s, &ImportCommands::importInvoices);
}

int ImportCommands::importBackup(CliContext& context, const QStringList& args)
{
    if (args.size() != 1)
        return context.wrongUsage();
    DBClass business(context.businessStore());
    if (!context.reportUnconnected(business))
        return CliContext::Refused;
    SystemClock clock;
    BackupImport import(business, context.dealerStore(), context.prompt(), clock);
    import.setSummaryShown(false);
    const BackupImport::Result result = import.importFile(args.first().trimmed());
    if (result.ending != BackupImport::Ending::Done)
        return CliContext::Refused;
    // Stores the database refused were reported on standard error.
    return reportSummary(context, result);
}

int ImportCommands::importInvoices(CliContext& context, const QStringList& args)
{
    QString dealerArg;
    std::optional<QString> dataSource;
    for (int i = 0; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            return context.wrongUsage();
        if (args.at(i) == u"--enterprise"_s && dealerArg.isNull())
            dealerArg = args.at(i + 1);
        else if (args.at(i) == u"--dsn"_s && !dataSource)
            dataSource = args.at(i + 1);
        else
            return context.wrongUsage();
    }
    const std::optional<qint64> parsedId = CliContext::parseId(dealerArg);
    if (!parsedId)
        return context.wrongUsage();
    const qint64 dealerId = *parsedId;

    EDBClass dealers(context.dealerStore());
    if (!context.reportUnconnected(dealers))
        return CliContext::Refused;
    const std::optional<RecordSet> dealer =
        dealers.SelectRec(u"Select * From Enterprise Where id = ?"_s, {dealerId});
    if (!dealer || dealer->atEnd())
        return context.refuse(EDBClass::brokenDealerText());
    const QString dealerName = dealer->text(u"Name"_s);

    const Registry registry(context.settings());
    const QString name = dataSource.value_or(registry.GetRegString(
        Registry::Hive::LocalMachine, Registry::settingsKey(), Registry::dataSourceValue()));

    // The window's poll stays quiet when the data source cannot be read and
    // tries again; a script is told.
    InvoiceConnection connection;
    if (!connection.open(name, InvoiceLogin::fromRegistry(registry)))
        return context.refuse(u"无法连接开票软件的数据源“%1”:%2"_s.arg(name, connection.lastError()));
    const std::optional<QString> number = connection.dealerNumber(dealerName);
    SystemClock clock;
    const QDate today = clock.today();
    const std::optional<ImportedInvoiceList> invoices =
        number ? connection.invoices(*number, InvoiceImport::startDate(today), InvoiceImport::endDate(today))
               : std::nullopt;
    if (!invoices)
        return context.refuse(u"读取开票软件的数据时出错:"_s + connection.lastError());
    connection.release();

    DBClass business(context.businessStore());
    if (!context.reportUnconnected(business))
        return CliContext::Refused;
    InvoiceImport import(business, context.prompt(), clock);
    const InvoiceImport::Outcome outcome = import.store(*invoices, dealerId);
    // A failed store was reported on standard error.
    return reportSummary(context, InvoiceImport::summaryOf(outcome));
}
