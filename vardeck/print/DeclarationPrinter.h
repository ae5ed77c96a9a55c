#pragma once

#include "BarcodeControl.h"
#include "BarcodePicture.h"

#include <QString>

#include <memory>

class MainForm;
class ReportPresenter;
class rptReport;

// Prints the declaration on the main window: the input check, the payload
// and its document, the report's labels, the symbol, then the preview.
// Holds what the window holds for printing: the barcode control, the hidden
// document box and picture holder, and the report once it is first used.
class DeclarationPrinter
{
public:
    // Sets the control's columns and module width, as the window's opening does.
    DeclarationPrinter(MainForm& form, ReportPresenter& presenter);
    ~DeclarationPrinter();

    BarcodeControl& MicPDF4171() { return m_barcode; }
    // The report, created (and its fill date set) on first use; from then on
    // it also receives the values that FillFormFromXML spreads.
    rptReport& report();
    bool hasReport() const { return m_report != nullptr; }
    // The document of the last print (the window's hidden rtbXMLDoc).
    QString rtbXMLDoc() const { return m_rtbXMLDoc; }
    const BarcodePicture& pic2DCode() const { return m_pic2DCode; }

    // Everything before the preview: false when the input check fails (its
    // message shown) or no symbol could be made of the declaration (told).
    bool prepare();
    // prepare() without the input check: the payload, its document, the
    // report's labels and the symbol of the declaration on the window.
    bool fillReport();
    // prepare(), then the modal preview; true once the preview has closed.
    bool PrintDeclaration();

private:
    MainForm& m_form;
    ReportPresenter& m_presenter;
    BarcodeControl m_barcode;
    std::unique_ptr<rptReport> m_report;
    QString m_rtbXMLDoc;
    BarcodePicture m_pic2DCode;
};
