#include "DeclarationPrinter.h"

#include "DBClass.h"
#include "MainForm.h"
#include "ReportPresenter.h"
#include "UserPrompt.h"
#include "rptReport.h"

using namespace Qt::Literals::StringLiterals;

DeclarationPrinter::DeclarationPrinter(MainForm& form, ReportPresenter& presenter)
    : m_form(form), m_presenter(presenter)
{
    m_barcode.setColumns(10);
    m_barcode.setNarrowBarWidth(0.04f);
}

DeclarationPrinter::~DeclarationPrinter()
{
    if (m_report && m_form.report() == m_report.get())
        m_form.setReport(nullptr);
}

rptReport& DeclarationPrinter::report()
{
    if (!m_report) {
        m_report = std::make_unique<rptReport>(m_form.clock());
        m_form.setReport(m_report.get());
    }
    return *m_report;
}

bool DeclarationPrinter::prepare()
{
    return m_form.CheckInput() && fillReport();
}

bool DeclarationPrinter::fillReport()
{
    const QString payload = m_form.BuildEncodeFromForm();
    m_rtbXMLDoc = m_form.common().Decode2DBarCodeToXMLDoc(payload, 1);
    rptReport& rpt = report();
    rpt.FillReportFromForm(m_form.model());
    m_barcode.setData(BarcodeControl::barcodeText(payload));
    // The report's data source; nothing on the report is bound to it.
    m_form.business().SelectRec(u"Select top 1 * From TaxValues"_s);

    m_pic2DCode.picture = m_barcode.GetImage();
    m_pic2DCode.symbol = m_barcode.symbol();
    m_pic2DCode.moduleWidthMm = double(m_barcode.NarrowBarWidth()) * 10.0;
    m_pic2DCode.rowRatio = double(m_barcode.XtoYRatio());
    rpt.RequestTablePicture(m_pic2DCode);
    if (m_pic2DCode.symbol.isNull()) {
        // A form without its symbol would be refused at the tax office.
        m_form.prompt().error(u"无法生成申报表的二维条码："_s + m_barcode.errorString());
        return false;
    }
    return true;
}

bool DeclarationPrinter::PrintDeclaration()
{
    if (!prepare())
        return false;
    m_presenter.preview(*m_report);
    return true;
}
