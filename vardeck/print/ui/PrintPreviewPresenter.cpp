#include "PrintPreviewPresenter.h"

#include "FileChooser.h"
#include "PrintableReport.h"
#include "ReportPdfWriter.h"
#include "UserPrompt.h"

#include <QAction>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

using namespace Qt::Literals::StringLiterals;

PrintPreviewPresenter::PrintPreviewPresenter(FileChooser& files, UserPrompt& prompt, QWidget* parent)
    : m_files(files), m_prompt(prompt), m_parent(parent)
{
}

void PrintPreviewPresenter::paintOn(QPrinter& printer, const PrintableReport& report)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        m_prompt.error(u"打印机无法开始打印！"_s);
        return;
    }
    report.render(painter);
    painter.end();
}

void PrintPreviewPresenter::preview(const PrintableReport& report)
{
    QPrinter printer(QPrinter::HighResolution);
    report.preparePage(printer);
    printer.setDocName(report.caption());
    QPrintPreviewDialog dialog(&printer, m_parent);
    dialog.setWindowTitle(report.caption());
    dialog.setWindowModality(Qt::ApplicationModal);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [this, &report](QPrinter* target) { paintOn(*target, report); });
    if (QToolBar* toolbar = dialog.findChild<QToolBar*>()) {
        toolbar->addSeparator();
        QAction* save = toolbar->addAction(saveActionText());
        save->setObjectName(u"actionSavePdf"_s);
        QObject::connect(save, &QAction::triggered, &dialog, [this, &report] { saveAsPdf(report); });
    }
    dialog.showMaximized();
    dialog.exec();
}

bool PrintPreviewPresenter::print(const PrintableReport& report)
{
    QPrinter printer(QPrinter::HighResolution);
    report.preparePage(printer);
    printer.setDocName(report.caption());
    printer.setPrintRange(QPrinter::AllPages);
    QPrintDialog dialog(&printer, m_parent);
    dialog.setWindowTitle(report.caption());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    QPainter painter;
    if (!painter.begin(&printer)) {
        m_prompt.error(u"打印机无法开始打印！"_s);
        return false;
    }
    report.render(painter);
    return painter.end();
}

bool PrintPreviewPresenter::saveAsPdf(const PrintableReport& report)
{
    const std::optional<QString> name =
        m_files.saveFileName(saveActionText(), report.caption() + u".pdf"_s, u"PDF 文件 (*.pdf)"_s);
    if (!name)
        return false;
    QString fileName = *name;
    if (!fileName.endsWith(u".pdf"_s, Qt::CaseInsensitive))
        fileName += u".pdf"_s;
    ReportPdfWriter writer;
    if (!writer.write(fileName, {&report})) {
        m_prompt.error(writer.errorString());
        return false;
    }
    return true;
}
