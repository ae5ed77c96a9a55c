#pragma once

#include "ReportPresenter.h"

#include <QString>

class FileChooser;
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

    void preview(const PrintableReport& report) override;
    bool print(const PrintableReport& report) override;

    // Asks for a file name and writes the report there; false when
    // cancelled or the file could not be written (the clerk is told).
    bool saveAsPdf(const PrintableReport& report);

    static QString printActionText() { return QStringLiteral("打印"); }
    static QString saveActionText() { return QStringLiteral("保存为PDF文件"); }

private:
    bool print(const PrintableReport& report, QWidget* parent);
    void paintOn(QPrinter& printer, const PrintableReport& report);

    FileChooser& m_files;
    UserPrompt& m_prompt;
    QWidget* m_parent;
};
