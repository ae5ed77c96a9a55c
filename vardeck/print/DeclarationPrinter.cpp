#include "print/DeclarationPrinter.h"

#include "platform/UserPrompt.h"
#include "print/ReportPresenter.h"
#include "print/rptReport.h"

using namespace Qt::Literals::StringLiterals;

DeclarationPrinter::DeclarationPrinter(DeclarationModel& model, const CommonClass& common, UserPrompt& prompt,
                                       const Clock& clock, ReportPresenter& presenter)
    : m_model(model), m_prompt(prompt), m_clock(clock), m_presenter(presenter), m_check(model, prompt),
      m_binding(model, common)
{
    m_barcode.setColumns(10);
    m_barcode.setNarrowBarWidth(0.04f);
}

DeclarationPrinter::~DeclarationPrinter()
{
    if (m_report && m_reportCreated)
        m_reportCreated(nullptr);
}

void DeclarationPrinter::setReportCreatedHandler(std::function<void(ReportLabelSink*)> handler)
{
    m_reportCreated = std::move(handler);
    if (m_report && m_reportCreated)
        m_reportCreated(m_report.get());
}

rptReport& DeclarationPrinter::report()
{
    if (!m_report) {
        m_report = std::make_unique<rptReport>(m_clock);
        if (m_reportCreated)
            m_reportCreated(m_report.get());
    }
    return *m_report;
}

bool DeclarationPrinter::prepare()
{
    return m_check.CheckInput() && fillReport();
}

bool DeclarationPrinter::fillReport()
{
    const QString payload = m_binding.BuildEncodeFromForm();
    rptReport& rpt = report();
    rpt.FillReportFromForm(m_model);
    m_barcode.setData(BarcodeControl::barcodeText(payload));

    m_barcodePicture.picture = m_barcode.GetImage();
    m_barcodePicture.symbol = m_barcode.lastSymbol();
    m_barcodePicture.moduleWidthMm = double(m_barcode.NarrowBarWidth()) * 10.0;
    m_barcodePicture.rowRatio = double(m_barcode.XtoYRatio());
    rpt.RequestTablePicture(m_barcodePicture);
    if (m_barcodePicture.symbol.isNull()) {
        // A form without its symbol would be refused at the tax office.
        m_prompt.error(u"无法生成申报表的二维条码："_s + m_barcode.errorString());
        return false;
    }
    return true;
}

bool DeclarationPrinter::printDeclaration(bool* printed)
{
    if (!prepare())
        return false;
    const bool sent = m_presenter.preview(*m_report);
    if (printed)
        *printed = sent;
    return true;
}
