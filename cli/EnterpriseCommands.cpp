#include "EnterpriseCommands.h"

#include "CliContext.h"
#include "CommandDispatcher.h"
#include "EDBClass.h"
#include "EnterpriseEditor.h"

#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

void EnterpriseCommands::registerIn(CommandDispatcher& dispatcher)
{
    dispatcher.add(u"enterprises"_s, QString(), &EnterpriseCommands::list);
    dispatcher.add(u"add-enterprise"_s,
                   u"NAME ADDRESS TELEPHONE TAXERNO DIRECTORNO BANKNAME BANKNO TRADENO REGISTNO"_s,
                   &EnterpriseCommands::add);
}

int EnterpriseCommands::list(CliContext& context, const QStringList& args)
{
    if (!args.isEmpty())
        return context.wrongUsage();
    EDBClass db(context.enterpriseFile());
    std::optional<RecordSet> rs = db.SelectRec(u"Select * From Enterprise order by ID desc"_s);
    if (!rs)
        return context.refuse(db.GetErrInfo());
    for (; !rs->atEnd(); rs->moveNext()) {
        context.out() << rs->value(u"ID"_s).toLongLong() << '\t' << rs->text(u"Name"_s) << '\t'
                      << rs->text(u"TaxerNo"_s) << '\n';
    }
    return CliContext::Done;
}

int EnterpriseCommands::add(CliContext& context, const QStringList& args)
{
    if (args.size() != EnterpriseEditor::FieldCount)
        return context.wrongUsage();
    EnterpriseEditor editor(context.enterpriseFile(), context.prompt());
    if (!editor.reportOpenFailure())
        return CliContext::Refused;
    editor.setColumnValues(args);
    // The window's boxes take no more than their limits; here the limits are checked.
    if (!editor.CheckFieldLengths())
        return CliContext::Refused;
    qint64 id = 0;
    if (!editor.AddEnterprise(nullptr, &id)) {
        editor.reportStoreFailure();
        return CliContext::Refused;
    }
    context.out() << id << '\n';
    return CliContext::Done;
}
