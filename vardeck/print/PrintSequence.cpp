#include "print/PrintSequence.h"

#include "declaration/DeclarationModel.h"
#include "declaration/StoredDeclarations.h"
#include "platform/UserPrompt.h"
#include "print/DataReport1.h"
#include "print/DeclarationPrinter.h"
#include "print/ReportPresenter.h"
#include "print/rptReport.h"
#include "store/DBClass.h"

using namespace Qt::Literals::StringLiterals;

PrintSequence::PrintSequence(DeclarationModel& model, UserPrompt& prompt, StoredDeclarations& records,
                             DBClass& business, DeclarationPrinter& printer, ReportPresenter& presenter)
    : m_model(model), m_prompt(prompt), m_records(records), m_business(business), m_printer(printer),
      m_presenter(presenter)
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

QString PrintSequence::askBothSidesText()
{
    return u"所选打印机可以双面打印。是否在同一张纸上打印正面的《车辆购置税纳税申报表》和背面的填表说明？"_s;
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

void PrintSequence::togglePrintChoices()
{
    m_model.setPrintChoicesShown(!m_model.printChoicesShown());
}

void PrintSequence::onPrintClicked()
{
    bool ok = false;
    const bool stored = m_records.EncodeExists(&ok);
    if (!ok) {
        // Not "save first": the clerk may well have saved it.
        m_prompt.error(m_business.GetErrInfo());
        return;
    }
    if (!stored) {
        m_prompt.warning(saveFirstText());
        togglePrintChoices();
        return;
    }
    togglePrintChoices();
    if (m_presenter.printsBothSides()) {
        std::optional<bool> both = m_bothSides.value();
        if (!both) {
            both = m_prompt.ask(askBothSidesText());
            if (!m_bothSides.set(*both))
                m_prompt.warning(m_bothSides.unsavedText());
        }
        if (*both) {
            printBothSides();
            return;
        }
    }
    if (!m_prompt.ask(askInstructionsText())) {
        m_model.setCanPrintFront(true);
        printFront();
        m_model.setCanPrintFront(false);
        return;
    }
    m_model.setPrintChoicesShown(false);
    // Once both sides are printed the choices have done their work, and
    // shown again they would cover the window's second row; they come back
    // only for what is left to print.
    if (!printInstructions())
        togglePrintChoices();
}

bool PrintSequence::printInstructions()
{
    // Cancelled: nothing was printed, so there is no paper to turn over and
    // no back for a front; the choices stay as they are for another try.
    if (!m_presenter.print(instructions()))
        return false;
    m_prompt.information(instructionsMessage());
    m_model.setCanPrintFront(true);
    return printFront();
}

bool PrintSequence::printFront()
{
    if (!m_model.canPrintFront())
        return false;
    bool printed = false;
    // Closed without printing: the front may still be printed.
    if (!m_printer.printDeclaration(&printed) || !printed)
        return false;
    m_model.setCanPrintFront(false);
    m_model.setPrintChoicesShown(false);
    return true;
}

void PrintSequence::printBothSides()
{
    if (!m_printer.prepare())
        return;
    // Closed without printing: as for the front alone, nothing changes.
    if (!m_presenter.previewBothSides(m_printer.report(), instructions()))
        return;
    m_model.setCanPrintFront(false);
    m_model.setPrintChoicesShown(false);
}
