#include "PrintSequence.h"

#include "DBClass.h"
#include "DataReport1.h"
#include "DeclarationPrinter.h"
#include "StoredDeclarations.h"
#include "EDBClass.h"
#include "MainForm.h"
#include "ReportPresenter.h"
#include "UserPrompt.h"

using namespace Qt::Literals::StringLiterals;

PrintSequence::PrintSequence(MainForm& form, DeclarationPrinter& printer, ReportPresenter& presenter)
    : m_form(form), m_printer(printer), m_presenter(presenter)
{
}

PrintSequence::~PrintSequence() = default;

QString PrintSequence::saveFirstText()
{
    return u"请先保存该条记录再打印！"_s;
}

QString PrintSequence::askInstructionsText()
{
    return u"是否打印“《车辆购置税纳税申报表》填表说明”吗？"_s;
}

QString PrintSequence::instructionsMessage()
{
    const QString crlf = u"\r\n"_s;
    return u"正在打印《车辆购置税纳税申报表》填表说明 ……"_s + crlf + crlf +
           u"【提  示】：此项打印完成后请将纸张翻面，继续打印《车辆购置税纳税申报表》。"_s + crlf + crlf +
           u"【注  意】：一份完整的《车辆购置税纳税申报表》包含正面的申报表信息和背面的填表说明，"_s + crlf +
           QString(12, u' ') + u"如背面缺少填表说明，税务机关将不予受理！"_s;
}

DataReport1& PrintSequence::instructions()
{
    if (!m_instructions)
        m_instructions = std::make_unique<DataReport1>();
    return *m_instructions;
}

void PrintSequence::disPrint()
{
    m_form.model().setPrintChoicesShown(false);
}

void PrintSequence::TogglePrintChoices()
{
    m_form.model().setPrintChoicesShown(!m_form.model().printChoicesShown());
}

void PrintSequence::Image100_Click()
{
    bool ok = false;
    const bool stored = m_form.records().EncodeExists(&ok);
    if (!ok) {
        // Not "save first": the clerk may well have saved it.
        m_form.prompt().error(m_form.business().GetErrInfo());
        return;
    }
    if (!stored) {
        m_form.prompt().warning(saveFirstText());
        TogglePrintChoices();
        return;
    }
    TogglePrintChoices();
    if (!m_form.prompt().ask(askInstructionsText())) {
        m_form.model().setCanPrintFront(true);
        p_sbb_Click();
        m_form.model().setCanPrintFront(false);
        return;
    }
    m_form.model().setPrintChoicesShown(false);
    PrintInstructions();
    TogglePrintChoices();
}

void PrintSequence::PrintInstructions()
{
    // The report's data source; nothing on the sheet is bound to it.
    m_form.dealers().SelectRec(u"Select top 1 * From Enterprise"_s);
    // A cancelled print dialog does not stop the sequence: the clerk still
    // gets the front, and can print the back again from P_sb.
    m_presenter.print(instructions());
    m_form.prompt().information(instructionsMessage());
    m_form.model().setCanPrintFront(true);
    p_sbb_Click();
}

void PrintSequence::p_sbb_Click()
{
    if (!m_form.model().canPrintFront())
        return;
    if (!m_printer.PrintDeclaration())
        return;
    m_form.model().setCanPrintFront(false);
    m_form.model().setPrintChoicesShown(false);
}
