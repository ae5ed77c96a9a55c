#pragma once

class PrintableReport;

// Shows a report for printing. The program opens the modal preview window
// and the print dialog; tests and vardeck-cli pass their own, which write
// PDF files or record what was asked.
class ReportPresenter
{
public:
    virtual ~ReportPresenter() = default;

    // The modal preview, titled with the report's caption, from which the
    // user prints or saves a PDF as often as wanted; returns when it closes.
    virtual void preview(const PrintableReport& report) = 0;
    // Prints all pages through the print dialog; false when the user
    // cancelled it or the printer could not be started.
    virtual bool print(const PrintableReport& report) = 0;
};
