#pragma once

#include "print/ReportPresenter.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

class BothSidesSetting;
class FileChooser;
class QPrintDialog;
class QPainter;
class QPrinter;
class QWidget;
class UserPrompt;

// The reports on screen and on paper: the modal preview window, from which
// the clerk prints (as often as needed) or saves the report as a PDF file,
// and the print dialog.
class PrintPreviewPresenter : public ReportPresenter
{
public:
    PrintPreviewPresenter(FileChooser& files, UserPrompt& prompt, QWidget* parent = nullptr);

    bool preview(const PrintableReport& report) override;
    bool print(const PrintableReport& report) override;
    bool printsBothSides() const override;
    bool printBothSides(const PrintableReport& front, const PrintableReport& back) override;
    bool previewBothSides(const PrintableReport& front, const PrintableReport& back) override;

    // The two-sided answer the print dialog's options show and change;
    // without one the dialog has no such option.
    void setBothSidesSetting(BothSidesSetting* setting) { m_bothSides = setting; }
    static QString bothSidesOptionText()
    {
        return QStringLiteral("双面打印机：申报表（正面）和填表说明（背面）打印在同一张纸上");
    }

    // Paints front and back as the two sides of one sheet, one job, on a
    // printer already chosen; false when the printer could not be started.
    static bool paintBothSides(QPrinter& printer, const PrintableReport& front, const PrintableReport& back);

    // Where the preview opens on a screen with that available area: as
    // large as comfortable but within the area, centred in it, so that the
    // whole page is in view on a 1366 x 768 desk screen too.
    static QRect previewGeometry(const QRect& available);

    // What names the declaration being printed (the buyer and the VIN), so
    // that a file it is saved or printed to is told from the others.
    void setDeclarationName(std::function<QStringList()> name) { m_declarationName = std::move(name); }
    // The file name a save or a print to file proposes: the side, then the
    // declaration's name, characters a file name cannot hold replaced.
    QString proposedFileName(const PrintableReport& report) const;

    // Asks for a file name and writes the report there; false when
    // cancelled or the file could not be written (the clerk is told).
    bool saveAsPdf(const PrintableReport& report);

    static QString printActionText() { return QStringLiteral("打印"); }
    static QString saveActionText() { return QStringLiteral("保存为PDF文件"); }
    static QString printerFailedText() { return QStringLiteral("打印机无法开始打印！"); }

private:
    bool preview(const PrintableReport& report, const PrintableReport* back);
    bool print(const PrintableReport& report, QWidget* parent);
    bool printBothSides(const PrintableReport& front, const PrintableReport& back, QWidget* parent);
    // Runs the print dialog with the two-sided option among its tabs and
    // keeps the option's state when the clerk accepts.
    bool accepted(QPrintDialog& dialog);
    bool started(QPainter& painter, QPrinter& printer);
    void paintOn(QPrinter& printer, const PrintableReport& report);

    FileChooser& m_files;
    UserPrompt& m_prompt;
    QWidget* m_parent;
    std::function<QStringList()> m_declarationName;
    BothSidesSetting* m_bothSides = nullptr;
};
