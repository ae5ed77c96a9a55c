/*
 * Shows a report in a modal preview window, prints it through the print dialog, or writes it to a
 * PDF file. Each print or preview path builds a high-resolution printer that the report's own
 * preparePage sets up and that proposedFileName names. The preview page paints through paintOn
 * whenever it asks. Its print action goes through print or printBothSides, which run the dialog
 * via accepted and then render into a started painter. Two-sided printing paints front and back as
 * two pages of one long-side duplex job, and a printer that cannot start or a file that cannot be
 * written is reported to the clerk through the prompt.
 */
#include "print/ui/PrintPreviewPresenter.h"

#include "platform/FileChooser.h"
#include "platform/UserPrompt.h"
#include "print/BothSidesSetting.h"
#include "print/PrintableReport.h"
#include "print/ReportPdfWriter.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QGuiApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

PrintPreviewPresenter::PrintPreviewPresenter(FileChooser& files, UserPrompt& prompt, QWidget* parent)
    : m_files(files), m_prompt(prompt), m_parent(parent)
{
}

QString PrintPreviewPresenter::proposedFileName(const PrintableReport& report) const
{
    // The side's name comes first, then each nonblank part from the name callback, trimmed; blank
    // parts are dropped. Example: side 申报表 with parts {" buyer ", "", "LVX1"} gives
    // 申报表-buyer-LVX1.
    QStringList parts{report.sideName()};
    if (m_declarationName) {
        for (const QString& part : m_declarationName()) {
            if (!part.trimmed().isEmpty())
                parts.append(part.trimmed());
        }
    }
    QString name = parts.join(u'-');
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || QStringView(u"/\\:*?\"<>|").contains(c))
            c = u'_';
    }
    return name + u".pdf"_s;
}

void PrintPreviewPresenter::paintOn(QPrinter& printer, const PrintableReport& report)
{
    QPainter painter;
    // When the preview's printer cannot start, the clerk is told and the page stays unpainted.
    if (!painter.begin(&printer)) {
        m_prompt.error(printerFailedText());
        return;
    }
    report.render(painter);
    painter.end();
}

QRect PrintPreviewPresenter::previewGeometry(const QRect& available)
{
    // Room for the window's frame and title bar, which the geometry excludes.
    constexpr int frameWidth = 16;
    constexpr int frameHeight = 48;
    const QSize preferred(900, 1000);
    // Each side is the preferred size capped by the available area less the frame, and never below
    // 1. Example: an area of 1366 x 768 gives min(900, 1350) = 900 by min(1000, 720) = 720.
    const QSize size(std::max(1, std::min(preferred.width(), available.width() - frameWidth)),
                     std::max(1, std::min(preferred.height(), available.height() - frameHeight)));
    QRect geometry(QPoint(0, 0), size);
    geometry.moveCenter(available.center());
    // Centring may leave too little room above for the title bar, so the top is kept at least 16 -
    // 8 = 40 pixels below the area's top. With 768 high, the centred top of 24 moves to 40, and
    // the bottom at 760 leaves 8 pixels for the lower border.
    geometry.moveTop(std::max(geometry.top(), available.top() + frameHeight - frameWidth / 2));
    return geometry;
}

bool PrintPreviewPresenter::preview(const PrintableReport& report)
{
    return preview(report, nullptr);
}

bool PrintPreviewPresenter::previewBothSides(const PrintableReport& front, const PrintableReport& back)
{
    return preview(front, &back);
}

bool PrintPreviewPresenter::accepted(QPrintDialog& dialog)
{
    // The option tab exists only when a setting was given; its box starts from the stored value,
    // or unchecked when none is stored.
    QCheckBox* both = nullptr;
    if (m_bothSides) {
        auto* tab = new QWidget;
        tab->setWindowTitle(u"双面打印"_s);
        auto* layout = new QVBoxLayout(tab);
        both = new QCheckBox(bothSidesOptionText(), tab);
        both->setObjectName(u"bothSidesOption"_s);
        both->setChecked(m_bothSides->value().value_or(false));
        layout->addWidget(both);
        layout->addStretch(1);
        dialog.setOptionTabs({tab});
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The setting is written only when the choice differs from what is stored, which includes
    // nothing being stored yet; a failed write only warns, and the print still goes on.
    if (both && m_bothSides->value() != std::optional<bool>(both->isChecked()) &&
        !m_bothSides->set(both->isChecked()))
        m_prompt.warning(m_bothSides->unsavedText());
    return true;
}

bool PrintPreviewPresenter::preview(const PrintableReport& report, const PrintableReport* back)
{
    QPrinter printer(QPrinter::HighResolution);
    report.preparePage(printer);
    // The print dialog proposes a file to print to from the document's name.
    printer.setDocName(proposedFileName(report));

    // Our own window around Qt's preview page: Qt's preview dialog closes
    // after one print, and the clerk may print from here as often as needed.
    QDialog dialog(m_parent);
    dialog.setWindowTitle(report.caption());
    dialog.setModal(true);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* toolbar = new QToolBar(&dialog);
    auto* page = new QPrintPreviewWidget(&printer, &dialog);
    page->setObjectName(u"previewPage"_s);
    layout->addWidget(toolbar);
    layout->addWidget(page, 1);
    // The page repaints through paintOn whenever it asks, for instance on zoom; capturing report
    // by reference holds because the dialog runs and closes within this call.
    QObject::connect(page, &QPrintPreviewWidget::paintRequested, &dialog,
                     [this, &report](QPrinter* target) { paintOn(*target, report); });

    bool printed = false;
    QAction* printAction = toolbar->addAction(printActionText());
    printAction->setObjectName(u"actionPrint"_s);
    // The keys of the main window's print and save; Escape closes the preview.
    printAction->setShortcut(QKeySequence::Print);
    // With a back side, every print is two-sided; printed records whether any print from this
    // window went through, and that is what preview returns.
    QObject::connect(printAction, &QAction::triggered, &dialog, [this, &report, back, &dialog, &printed] {
        if (back ? printBothSides(report, *back, &dialog) : print(report, &dialog))
            printed = true;
    });
    QAction* save = toolbar->addAction(saveActionText());
    save->setObjectName(u"actionSavePdf"_s);
    save->setShortcut(QKeySequence::Save);
    QObject::connect(save, &QAction::triggered, &dialog, [this, &report] { saveAsPdf(report); });
    toolbar->addSeparator();
    QObject::connect(toolbar->addAction(u"放大"_s), &QAction::triggered, page, [page] { page->zoomIn(); });
    QObject::connect(toolbar->addAction(u"缩小"_s), &QAction::triggered, page, [page] { page->zoomOut(); });
    QObject::connect(toolbar->addAction(u"整页"_s), &QAction::triggered, page,
                     &QPrintPreviewWidget::fitInView);
    toolbar->addSeparator();
    QAction* close = toolbar->addAction(u"关闭"_s);
    close->setObjectName(u"actionClose"_s);
    QObject::connect(close, &QAction::triggered, &dialog, &QDialog::reject);

    // The whole page in view, the window within the screen's available area.
    page->setZoomMode(QPrintPreviewWidget::FitInView);
    // The parent's screen is used, else the primary one; with no screen at all, the dialog keeps
    // its default geometry.
    const QScreen* screen = m_parent ? m_parent->screen() : QGuiApplication::primaryScreen();
    if (screen)
        dialog.setGeometry(previewGeometry(screen->availableGeometry()));
    dialog.exec();
    return printed;
}

bool PrintPreviewPresenter::print(const PrintableReport& report)
{
    return print(report, m_parent);
}

bool PrintPreviewPresenter::print(const PrintableReport& report, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    report.preparePage(printer);
    printer.setDocName(proposedFileName(report));
    printer.setPrintRange(QPrinter::AllPages);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(report.caption());
    if (!accepted(dialog))
        return false;
    QPainter painter;
    if (!started(painter, printer))
        return false;
    report.render(painter);
    // The result is painter.end(), so a job that fails while finishing counts as not printed.
    return painter.end();
}

bool PrintPreviewPresenter::started(QPainter& painter, QPrinter& printer)
{
    if (painter.begin(&printer))
        return true;
    m_prompt.error(printerFailedText());
    return false;
}

bool PrintPreviewPresenter::printsBothSides() const
{
    // Only the default printer is asked, not one chosen later in a dialog; either long-side or
    // automatic duplex counts.
    const QList<QPrinter::DuplexMode> modes = QPrinterInfo::defaultPrinter().supportedDuplexModes();
    return modes.contains(QPrinter::DuplexLongSide) || modes.contains(QPrinter::DuplexAuto);
}

bool PrintPreviewPresenter::paintBothSides(QPrinter& printer, const PrintableReport& front,
                                           const PrintableReport& back)
{
    // Each side's preparePage runs before that side starts, the front's before begin and the
    // back's before newPage, so each page gets its own layout.
    front.preparePage(printer);
    printer.setDuplex(QPrinter::DuplexLongSide);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    front.render(painter);
    back.preparePage(printer);
    printer.newPage();
    back.render(painter);
    return painter.end();
}

bool PrintPreviewPresenter::printBothSides(const PrintableReport& front, const PrintableReport& back)
{
    return printBothSides(front, back, m_parent);
}

bool PrintPreviewPresenter::printBothSides(const PrintableReport& front, const PrintableReport& back,
                                           QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    front.preparePage(printer);
    printer.setDocName(proposedFileName(front));
    printer.setPrintRange(QPrinter::AllPages);
    // Duplex is set before the dialog so that the dialog shows it; paintBothSides sets it again
    // after preparing the front's page.
    printer.setDuplex(QPrinter::DuplexLongSide);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(front.caption());
    if (!accepted(dialog))
        return false;
    if (paintBothSides(printer, front, back))
        return true;
    m_prompt.error(printerFailedText());
    return false;
}

bool PrintPreviewPresenter::saveAsPdf(const PrintableReport& report)
{
    const std::optional<QString> name =
        m_files.saveFileName(saveActionText(), proposedFileName(report), u"PDF 文件 (*.pdf)"_s);
    if (!name)
        return false;
    // The suffix is added only when the name lacks it in any case: a.PDF stays as it is, while a
    // becomes a.pdf.
    QString fileName = *name;
    if (!fileName.endsWith(u".pdf"_s, Qt::CaseInsensitive))
        fileName += u".pdf"_s;
    ReportPdfWriter writer;
    // The writer's own error text is what the clerk sees.
    if (!writer.write(fileName, {&report})) {
        m_prompt.error(writer.errorString());
        return false;
    }
    return true;
}
