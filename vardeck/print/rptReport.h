#pragma once

#include "declaration/ReportLabelSink.h"
#include "print/BarcodePicture.h"
#include "print/Pdf417Layout.h"
#include "print/PrintableReport.h"
#include "print/ReportPage.h"

#include <QDate>
#include <QHash>
#include <QString>

class Clock;
class DeclarationModel;

// The printed declaration, front of the sheet: the official form with the
// declaration's values in its data labels and the PDF417 symbol in the box
// imgRequestTable. Created when first used; the fill date is the day of its
// creation.
class rptReport : public PrintableReport, public ReportLabelSink
{
public:
    // The symbol's modules are whole dots of this resolution on paper.
    static constexpr double kSymbolGridDotsPerInch = 600.0;

    explicit rptReport(const Clock& clock);

    const ReportPage& page() const override { return m_page; }
    QString sideName() const override { return QStringLiteral("申报表"); }
    void paint(QPainter& painter) const override;

    // Sets the text of the data label called name; names that are not data
    // labels of the report are ignored.
    void SetReportLabel(const QString& name, const QString& value) override;
    QString label(const QString& name) const { return m_labels.value(name); }

    // The declaration on the window into the data labels: texts as typed,
    // the invoice date as yyyy年MM月dd日, lists by their item text.
    void FillReportFromForm(const DeclarationModel& model);

    // The picture of imgRequestTable.
    void RequestTablePicture(const BarcodePicture& holder);
    const BarcodePicture& requestTablePicture() const { return m_requestTable; }
    // The symbol as printed: the holder's, or the same data in more
    // columns where the holder's rows would not fit the box at full height.
    const Pdf417Symbol& printedSymbol() const { return m_printedSymbol; }
    // Where the printed symbol goes in imgRequestTable, in twips, and at
    // which size: on the paper's grid as a page at true size with the
    // report's margins has it, or on the grid given.
    Pdf417Layout symbolLayout() const;
    Pdf417Layout symbolLayout(const Pdf417Layout::Grid& grid) const;
    // The paper's grid of kSymbolGridDotsPerInch in twips, for a device
    // whose paint area starts exactly at the report's margins.
    Pdf417Layout::Grid paperGrid() const;
    // The same grid as the painter's device really places it: a device
    // rounds its margins to its own dots, and the painter may scale.
    Pdf417Layout::Grid deviceGrid(const QPainter& painter) const;
    // What the symbol and its quiet zone must not cover: everything printed
    // on the page, in twips.
    QList<QRectF> printedAreas() const;

    // yyyy年MM月dd日, month and day with two digits.
    static QString fillDateText(const QDate& date);

private:
    void paintRequestTable(QPainter& painter, const QRect& box) const;

    ReportPage m_page;
    QHash<QString, QString> m_labels;
    BarcodePicture m_requestTable;
    Pdf417Symbol m_printedSymbol;
};
