#pragma once

#include "declaration/FormBinding.h"
#include "declaration/InputCheck.h"
#include "print/BarcodeControl.h"
#include "print/BarcodePicture.h"

#include <QString>

#include <functional>
#include <memory>

class Clock;
class CommonClass;
class DeclarationModel;
class ReportLabelSink;
class ReportPresenter;
class UserPrompt;
class rptReport;

// Prints the declaration on the main window: the input check, the payload,
// the report's labels, the symbol, then the preview. Holds what the window
// holds for printing: the barcode control, the picture holder and the
// report once it is first used.
class DeclarationPrinter
{
public:
    // Sets the control's columns and module width, as the window's opening does.
    DeclarationPrinter(DeclarationModel& model, const CommonClass& common, UserPrompt& prompt,
                       const Clock& clock, ReportPresenter& presenter);
    ~DeclarationPrinter();

    // Told when the report comes into being (and with nullptr when it goes),
    // so that documents spread over the window also reach its labels.
    void setReportCreatedHandler(std::function<void(ReportLabelSink*)> handler);

    BarcodeControl& barcode() { return m_barcode; }
    // The report, created (and its fill date set) on first use.
    rptReport& report();
    bool hasReport() const { return m_report != nullptr; }
    const BarcodePicture& barcodePicture() const { return m_barcodePicture; }

    // Everything before the preview: false when the input check fails (its
    // message shown) or no symbol could be made of the declaration (told).
    bool prepare();
    // prepare() without the input check: the payload, the report's labels
    // and the symbol of the declaration on the window.
    bool fillReport();
    // prepare(), then the modal preview; true once the preview has closed,
    // with printed telling whether the clerk printed from it.
    bool printDeclaration(bool* printed = nullptr);

private:
    DeclarationModel& m_model;
    UserPrompt& m_prompt;
    const Clock& m_clock;
    ReportPresenter& m_presenter;
    InputCheck m_check;
    FormBinding m_binding;
    std::function<void(ReportLabelSink*)> m_reportCreated;
    BarcodeControl m_barcode;
    std::unique_ptr<rptReport> m_report;
    BarcodePicture m_barcodePicture;
};
