#include "cli/RecordCommands.h"

#include "cli/CliContext.h"
#include "cli/CommandDispatcher.h"
#include "cli/DeclarationSession.h"
#include "cli/FixedFileChooser.h"
#include "common/CommonClass.h"
#include "declaration/StoredDeclarations.h"
#include "store/DBClass.h"

#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace {
QString notFound(qint64 id)
{
    return u"没有找到编号为 %1 的申报信息！"_s.arg(id);
}

// The stored row's dealer and payload; no value (after telling why) when the
// row is missing or the store cannot be read.
std::optional<StoredDeclarations::StoredRow> storedRow(CliContext& context, DBClass& business, qint64 id,
                                                       int* status)
{
    if (!context.reportUnconnected(business)) {
        *status = CliContext::Refused;
        return std::nullopt;
    }
    StoredDeclarations::StoredRow row;
    switch (StoredDeclarations::readRow(business, id, &row)) {
    case StoredDeclarations::RowRead::Found:
        return row;
    case StoredDeclarations::RowRead::Missing:
        *status = context.refuse(notFound(id));
        return std::nullopt;
    case StoredDeclarations::RowRead::Failed:
        break;
    }
    *status = context.refuse(business.GetErrInfo());
    return std::nullopt;
}
} // namespace

void RecordCommands::registerIn(CommandDispatcher& dispatcher)
{
    dispatcher.add(u"add"_s, u"--enterprise ID FILE"_s, &RecordCommands::add);
    dispatcher.add(u"list"_s, u"[--enterprise ID]"_s, &RecordCommands::list);
    dispatcher.add(u"show"_s, u"ID"_s, &RecordCommands::show);
    dispatcher.add(u"export-xml"_s, u"ID OUT"_s, &RecordCommands::exportXml);
}

int RecordCommands::add(CliContext& context, const QStringList& args)
{
    int status = CliContext::Done;
    std::unique_ptr<DeclarationSession> session = DeclarationSession::fromArguments(context, args, &status);
    if (!session)
        return status;
    // The window's save; its questions count as Yes, its messages go to standard error.
    MainForm& form = session->form();
    // What the window would ask about is a warning here: the declaration is
    // stored all the same.
    const QString finding = InputCheck::documentNumberFinding(form.model(), session->clock().today());
    if (!finding.isEmpty()) {
        context.err() << finding << '\n';
        context.err().flush();
    }
    form.records().AddDeclaration();
    const qint64 id = form.model().curRecId();
    if (id == 0)
        return CliContext::Refused;
    context.out() << id << '\n';
    return CliContext::Done;
}

int RecordCommands::list(CliContext& context, const QStringList& args)
{
    std::optional<qint64> dealer;
    if (!args.isEmpty()) {
        if (args.size() != 2 || args.at(0) != u"--enterprise"_s)
            return context.wrongUsage();
        dealer = CliContext::parseId(args.at(1));
        if (!dealer)
            return context.wrongUsage();
    }
    DBClass business(context.businessStore());
    if (!context.reportUnconnected(business))
        return CliContext::Refused;
    // Every stored row, also one the window's lists leave out.
    QTextStream& out = context.out();
    const bool read = StoredDeclarations::readList(
        business, {dealer, 0, true}, [&out](const StoredDeclarations::ListedRow& row) {
            out << row.id << '\t' << row.dealer << '\t' << row.fillDate << '\t' << row.buyer << '\t'
                << row.vin << '\n';
        });
    if (!read)
        return context.refuse(business.GetErrInfo());
    return CliContext::Done;
}

int RecordCommands::show(CliContext& context, const QStringList& args)
{
    const std::optional<qint64> id = args.size() == 1 ? CliContext::parseId(args.at(0)) : std::nullopt;
    if (!id)
        return context.wrongUsage();
    DBClass business(context.businessStore());
    int status = CliContext::Done;
    const auto row = storedRow(context, business, *id, &status);
    if (!row)
        return status;
    const FieldNameList names = CommonClass().FieldNames();
    const QStringList values = row->payload.split(u'\n');
    if (values.size() != names.upperBound())
        return context.refuse(StoredDeclarations::unreadableText());
    for (int i = 1; i <= names.upperBound(); ++i)
        context.out() << names(i) << '=' << values.at(i - 1) << '\n';
    return CliContext::Done;
}

int RecordCommands::exportXml(CliContext& context, const QStringList& args)
{
    const std::optional<qint64> id = args.size() == 2 ? CliContext::parseId(args.at(0)) : std::nullopt;
    if (!id || args.at(1).isEmpty())
        return context.wrongUsage();
    int status = CliContext::Done;
    qint64 dealer = 0;
    {
        DBClass business(context.businessStore());
        const auto row = storedRow(context, business, *id, &status);
        if (!row)
            return status;
        dealer = row->dealerId;
    }
    // The declaration shown on its dealer's window, then that window's export.
    std::unique_ptr<DeclarationSession> session =
        DeclarationSession::open(context, QString::number(dealer), &status);
    if (!session)
        return status;
    MainForm& form = session->form();
    if (!form.records().ShowRecord(*id))
        return CliContext::Refused;
    FixedFileChooser chooser(args.at(1));
    form.setFileChooser(&chooser);
    return form.ExportXMLFile() ? CliContext::Done : CliContext::Refused;
}
