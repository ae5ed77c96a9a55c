#include "cli/PrintCommands.h"

#include "cli/CliContext.h"
#include "cli/CommandDispatcher.h"
#include "cli/DeclarationSession.h"
#include "common/DeclarationFields.h"
#include "declaration/StoredDeclarations.h"
#include "platform/RegularFile.h"
#include "print/CjkFonts.h"
#include "print/DataReport1.h"
#include "print/DeclarationPrinter.h"
#include "print/ReportPdfWriter.h"
#include "print/ReportPresenter.h"
#include "print/SymbolScanner.h"
#include "print/rptReport.h"

#include <QGuiApplication>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace {

// Without a window there is no preview to show: the command writes the
// report itself once it is prepared.
class NoPreview : public ReportPresenter
{
public:
    bool preview(const PrintableReport&) override { return false; }
    bool print(const PrintableReport&) override { return false; }
    bool printsBothSides() const override { return false; }
    bool printBothSides(const PrintableReport&, const PrintableReport&) override { return false; }
    bool previewBothSides(const PrintableReport&, const PrintableReport&) override { return false; }
};

} // namespace

void PrintCommands::registerIn(CommandDispatcher& dispatcher)
{
    dispatcher.add(u"print-pdf"_s, u"ID OUT.pdf [--instructions]"_s, &PrintCommands::printPdf);
    dispatcher.add(u"scan"_s, u"FILE"_s, &PrintCommands::scan);
}

int PrintCommands::printPdf(CliContext& context, const QStringList& args)
{
    QStringList positional = args;
    const bool instructions = positional.removeAll(u"--instructions"_s) > 0;
    if (positional.size() != 2 || positional.at(1).startsWith(u"--"_s))
        return context.wrongUsage();
    const std::optional<qint64> recordId = CliContext::parseId(positional.at(0));
    if (!recordId)
        return context.wrongUsage();
    const qint64 id = *recordId;
    // Fonts and the PDF writer need the GUI side of Qt (on the offscreen
    // platform when there is no display).
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return context.refuse(u"无法生成PDF文件：程序没有图形环境。"_s);
    if (!CjkFonts::install())
        context.err() << u"缺少字体："_s << CjkFonts::missingFaces().join(u"、"_s) << '\n';

    StoredDeclarations::StoredRow row;
    {
        DBClass business(context.businessStore());
        if (!context.reportUnconnected(business))
            return CliContext::Refused;
        switch (StoredDeclarations::readRow(business, id, &row)) {
        case StoredDeclarations::RowRead::Found:
            break;
        case StoredDeclarations::RowRead::Missing:
            return context.refuse(u"没有找到该条申报记录！"_s);
        case StoredDeclarations::RowRead::Failed:
            return context.refuse(business.GetErrInfo());
        }
    }

    // The declaration shown on the window of the dealer that stored it.
    int status = CliContext::Done;
    std::unique_ptr<DeclarationSession> session =
        DeclarationSession::open(context, QString::number(row.dealerId), &status);
    if (!session)
        return status;
    MainForm& form = session->form();
    const QString document = form.common().Decode2DBarCodeToXMLDoc(row.payload, 1);
    if (document.trimmed().isEmpty())
        return context.refuse(StoredDeclarations::unreadableText());
    form.ClearDeclarationFields();
    form.FillFormFromXML(document);

    NoPreview noPreview;
    DeclarationPrinter printer(form.model(), form.common(), context.prompt(), session->clock(), noPreview);
    if (!printer.prepare())
        return CliContext::Refused; // the check's message is on standard error
    QList<const PrintableReport*> pages = {&printer.report()};
    DataReport1 back;
    if (instructions)
        pages.append(&back);
    ReportPdfWriter writer;
    if (!writer.write(positional.at(1), pages))
        return context.refuse(writer.errorString());
    return CliContext::Done;
}

int PrintCommands::scan(CliContext& context, const QStringList& args)
{
    if (args.size() != 1 || args.at(0).startsWith(u"--"_s))
        return context.wrongUsage();
    if (const QString refusal = RegularFile::refusal(args.at(0)); !refusal.isEmpty())
        return context.refuse(refusal);
    SymbolScanner scanner;
    switch (scanner.scanFile(args.at(0))) {
    case SymbolScanner::Outcome::Unreadable:
        return context.refuse(scanner.errorString());
    case SymbolScanner::Outcome::NoSymbol:
        return context.refuse(u"没有找到二维条码："_s + args.at(0));
    case SymbolScanner::Outcome::NotDeclaration:
        return context.refuse(u"此二维条码不是车辆购置税纳税申报表的条码！"_s);
    case SymbolScanner::Outcome::Declaration:
        break;
    }
    const QStringList names = DeclarationFields::names();
    const QStringList values = scanner.values();
    for (int i = 0; i < names.size(); ++i)
        context.out() << names.at(i) << '=' << values.at(i) << '\n';
    return CliContext::Done;
}
