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
    // user prints or saves a PDF as often as wanted; returns when it closes,
    // true when the report was sent to a printer from it at least once.
    virtual bool preview(const PrintableReport& report) = 0;
    // Prints all pages through the print dialog; false when the user
    // cancelled it or the printer could not be started.
    virtual bool print(const PrintableReport& report) = 0;

    // Whether the printer the print dialog offers first prints on both
    // sides of the paper.
    virtual bool printsBothSides() const = 0;
    // Through the print dialog, one job of one sheet: front on the first
    // side, back on the second. False when cancelled or not started.
    virtual bool printBothSides(const PrintableReport& front, const PrintableReport& back) = 0;
    // The modal preview of front, as preview() shows it, from which the
    // user prints front and back as one sheet (printBothSides); true when
    // it was printed at least once.
    virtual bool previewBothSides(const PrintableReport& front, const PrintableReport& back) = 0;
};
