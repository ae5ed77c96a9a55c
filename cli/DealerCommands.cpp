#include "cli/DealerCommands.h"

#include "cli/CliContext.h"
#include "cli/CommandDispatcher.h"
#include "selvane/DealerEditor.h"
#include "store/EDBClass.h"

#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

void DealerCommands::registerIn(CommandDispatcher& dispatcher)
{
    dispatcher.add(u"enterprises"_s, QString(), &DealerCommands::list);
    dispatcher.add(u"add-enterprise"_s,
                   u"NAME ADDRESS TELEPHONE TAXERNO DIRECTORNO BANKNAME BANKNO TRADENO REGISTNO"_s,
                   &DealerCommands::add);
}

int DealerCommands::list(CliContext& context, const QStringList& args)
{
    if (!args.isEmpty())
        return context.wrongUsage();
    EDBClass db(context.dealerStore());
    if (!context.reportUnconnected(db))
        return CliContext::Refused;
    std::optional<RecordSet> rs = db.SelectRec(u"Select * From Enterprise order by ID desc"_s);
    if (!rs)
        return context.refuse(db.GetErrInfo());
    for (; !rs->atEnd(); rs->moveNext()) {
        context.out() << rs->value(u"ID"_s).toLongLong() << '\t' << rs->text(u"Name"_s) << '\t'
                      << rs->text(u"TaxerNo"_s) << '\n';
    }
    return CliContext::Done;
}

int DealerCommands::add(CliContext& context, const QStringList& args)
{
    if (args.size() != DealerEditor::FieldCount)
        return context.wrongUsage();
    DealerEditor editor(context.dealerStore(), context.prompt());
    if (!editor.reportOpenFailure())
        return CliContext::Refused;
    editor.setColumnValues(args);
    // The window's boxes take no more than their limits; here the limits are checked.
    if (!editor.checkFieldLengths())
        return CliContext::Refused;
    // The window would ask; a script is told and the dealer is stored.
    const QString finding = editor.taxpayerNumberFinding();
    if (!finding.isEmpty()) {
        context.err() << finding << '\n';
        context.err().flush();
    }
    qint64 id = 0;
    if (!editor.addDealer(nullptr, &id)) {
        editor.reportStoreFailure();
        return CliContext::Refused;
    }
    context.out() << id << '\n';
    return CliContext::Done;
}
