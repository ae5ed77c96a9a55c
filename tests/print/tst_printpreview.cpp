// The preview window of the printed declaration: its title, and the action
// that saves the report as a PDF file.
#include "print/BothSidesSetting.h"
#include "print/CjkFonts.h"
#include "print/DataReport1.h"
#include "print/rptReport.h"
#include "print/ui/PrintPreviewPresenter.h"
#include "tests/mock/MockClock.h"
#include "tests/mock/MockFileChooser.h"
#include "tests/mock/MockUserPrompt.h"
#include "tests/print/PdfRaster.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

class TestPrintPreview : public QObject
{
    Q_OBJECT

private:
    // Runs the modal preview; while it is open, does what the clerk does.
    void withOpenPreview(PrintPreviewPresenter& presenter, const PrintableReport& report,
                         const std::function<void(QDialog&)>& clerk)
    {
        // The flag records that the queued callback really ran, so a preview that returned without
        // ever opening a modal dialog fails at the final check instead of passing silently.
        bool seen = false;
        // presenter.preview blocks in the dialog's own event loop until the dialog closes, so the
        // inspection must be queued before that call; a zero timeout runs it as soon as that loop
        // starts processing events.
        QTimer::singleShot(0, this, [&] {
            // QTRY_VERIFY keeps processing events and retrying until the preview has become the
            // active modal widget or the default timeout passes; a failed check returns from this
            // lambda only.
            QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            seen = true;
            clerk(*dialog);
            // Rejecting ends the modal loop so preview returns; the clerk's actions themselves
            // leave the dialog open.
            dialog->reject();
        });
        presenter.preview(report);
        QVERIFY(seen);
    }

    // Runs the external pdftotext on a single page (first and last page both set to it), with the
    // text sent to standard output by "-"; if the tool is missing or fails, the result is empty
    // and any contains check on it fails.
    static QString pdfText(const QString& pdf, int page)
    {
        QProcess p;
        p.start(u"pdftotext"_s,
                {u"-f"_s, QString::number(page), u"-l"_s, QString::number(page), pdf, u"-"_s});
        // Waits at most 60 seconds; output read after a timeout may be partial.
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private slots:
    // Every test here compares Chinese captions or page text, so the suite stops at once if the
    // fonts cannot be installed.
    void initTestCase() { QVERIFY(CjkFonts::install()); }

    void previewIsModalAndTitledWithTheReport()
    {
        MockFileChooser files;
        MockUserPrompt prompt;
        PrintPreviewPresenter presenter(files, prompt);
        const DataReport1 sheet;
        withOpenPreview(presenter, sheet, [](QDialog& dialog) {
            // The dialog title is the report's caption exactly, including the version prefix.
            QCOMPARE(dialog.windowTitle(), u"VardeckV2.0-填表说明"_s);
            QVERIFY(dialog.isModal());
            QVERIFY(dialog.findChild<QPrintPreviewWidget*>());
        });
    }

    void saveActionWritesThePdfChosen()
    {
        QTemporaryDir dir;
        MockFileChooser files;
        // The chosen name has no extension; the later check on back.pdf shows the presenter
        // appends ".pdf".
        files.setNextFileName(dir.filePath(u"back"_s));
        MockUserPrompt prompt;
        PrintPreviewPresenter presenter(files, prompt);
        const DataReport1 sheet;
        withOpenPreview(presenter, sheet, [](QDialog& dialog) {
            auto* save = dialog.findChild<QAction*>(u"actionSavePdf"_s);
            QVERIFY(save);
            QCOMPARE(save->text(), PrintPreviewPresenter::saveActionText());
            save->trigger();
        });
        // The chooser is asked exactly once, and a successful save shows no prompt at all.
        QCOMPARE(files.calls, 1);
        QVERIFY(prompt.shown.isEmpty());
        // The extension is added; the file holds one A4 page.
        const QImage page = rasterisePdfPage(dir.filePath(u"back.pdf"_s), 20);
        QVERIFY(!page.isNull());
        // A4 is 210 x 297 mm; at 20 pixels per inch that is 210 / 25.4 * 20 ≈ 165.4 by 297 / 25.4
        // * 20 ≈ 233.9 pixels, and each side must be within one pixel of that.
        QVERIFY(qAbs(page.width() - 210 / 25.4 * 20) < 1 && qAbs(page.height() - 297 / 25.4 * 20) < 1);
    }

    // Save and print to file propose a name that tells the side and the
    // declaration, not one name for every file.
    void proposedFileNameNamesSideAndDeclaration_data()
    {
        QTest::addColumn<bool>("front");
        QTest::addColumn<QStringList>("declaration");
        QTest::addColumn<QString>("proposed");
        // The proposed name is the side's word, then each non-empty declaration field, joined by
        // hyphens, with ".pdf" added.
        QTest::newRow("front") << true << QStringList{u"王五"_s, u"LSVAU033612345678"_s}
                               << u"申报表-王五-LSVAU033612345678.pdf"_s;
        QTest::newRow("back") << false << QStringList{u"王五"_s, u"LSVAU033612345678"_s}
                              << u"填表说明-王五-LSVAU033612345678.pdf"_s;
        // Surrounding spaces are trimmed and "/" and ":" become "_", so " A/B:C公司 " turns into
        // "A_B_C公司".
        QTest::newRow("characters a file name cannot hold")
            << true << QStringList{u" A/B:C公司 "_s, u"LSVAU033612345678"_s}
            << u"申报表-A_B_C公司-LSVAU033612345678.pdf"_s;
        // Empty and blank-only fields are dropped together with their hyphens, leaving only the
        // side's word.
        QTest::newRow("nothing typed yet") << true << QStringList{u""_s, u"  "_s} << u"申报表.pdf"_s;
    }

    void proposedFileNameNamesSideAndDeclaration()
    {
        QFETCH(bool, front);
        QFETCH(QStringList, declaration);
        QFETCH(QString, proposed);
        MockFileChooser files;
        MockUserPrompt prompt;
        PrintPreviewPresenter presenter(files, prompt);
        // The presenter receives a callable rather than the names, and this lambda captures the
        // list by value, so it stays valid for the whole preview.
        presenter.setDeclarationName([declaration] { return declaration; });
        // The front report is built on a clock fixed at one date, so what it shows does not depend
        // on the day the test runs.
        const rptReport frontReport{MockClock(QDate(2026, 12, 13))};
        const DataReport1 back;
        // The cast gives both branches of the conditional the same reference type; otherwise the
        // two report classes would not combine.
        const PrintableReport& report = front ? static_cast<const PrintableReport&>(frontReport) : back;
        withOpenPreview(presenter, report, [&](QDialog& dialog) {
            // trigger runs the save synchronously, so the chooser has recorded its proposed name
            // by the next line.
            dialog.findChild<QAction*>(u"actionSavePdf"_s)->trigger();
            QCOMPARE(files.lastProposedName, proposed);
            // The print dialog's print to file starts from the same name.
            QString docName;
            // The print dialog is modal as well, so it has to be inspected by a queued callback
            // set up before the trigger; with the preview as context, the callback is dropped if
            // the preview is destroyed first.
            QTimer::singleShot(0, &dialog, [&docName] {
                QTRY_VERIFY(qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()));
                auto* printDialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
                docName = printDialog->printer()->docName();
                // Closing the dialog ends it without printing, which lets trigger return.
                printDialog->close();
            });
            dialog.findChild<QAction*>(u"actionPrint"_s)->trigger();
            // trigger returns only after the queued callback has closed the dialog, so docName has
            // been filled by then.
            QCOMPARE(docName, proposed);
        });
    }

    void printingLeavesThePreviewOpen()
    {
        MockFileChooser files;
        MockUserPrompt prompt;
        PrintPreviewPresenter presenter(files, prompt);
        const DataReport1 sheet;
        withOpenPreview(presenter, sheet, [](QDialog& dialog) {
            auto* print = dialog.findChild<QAction*>(u"actionPrint"_s);
            QVERIFY(print);
            // Run twice, so a cancelled print is shown to leave the preview both visible and
            // usable for another print.
            for (int i = 0; i < 2; ++i) {
                // The print dialog comes up over the preview; cancel it.
                QTimer::singleShot(0, &dialog, [&dialog] {
                    QTRY_VERIFY(qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()));
                    QApplication::activeModalWidget()->close();
                });
                print->trigger();
                QVERIFY(dialog.isVisible());
            }
        });
    }

    // The whole page in view, the window within the screen's available area.
    void previewFitsTheScreen_data()
    {
        QTest::addColumn<QRect>("available");
        // The available area is the screen less its taskbar: 768 - 40 = 728 pixels high.
        QTest::newRow("1366 x 768, taskbar below") << QRect(0, 0, 1366, 728);
        QTest::newRow("1280 x 1024") << QRect(0, 0, 1280, 984);
        // A second screen has a non-zero origin, so the geometry must lie in that screen's
        // coordinates rather than start at 0,0.
        QTest::newRow("1920 x 1080, second screen") << QRect(1920, 0, 1920, 1040);
        // Both sides are below the 900 x 1000 cap, so both dimensions come from the available
        // area.
        QTest::newRow("800 x 600") << QRect(0, 0, 800, 600);
    }
    void previewFitsTheScreen()
    {
        QFETCH(QRect, available);
        // previewGeometry is a pure static function of the available rectangle, so no window is
        // needed here.
        const QRect geometry = PrintPreviewPresenter::previewGeometry(available);
        // With its title bar and frame, too.
        QVERIFY(available.contains(geometry.adjusted(-8, -40, 8, 8)));
        // As large as the screen allows, up to a comfortable 900 x 1000.
        QCOMPARE(geometry.height(), std::min(1000, available.height() - 48));
        QCOMPARE(geometry.width(), std::min(900, available.width() - 16));
    }
    void previewOpensOnTheScreenWithTheWholePage()
    {
        MockFileChooser files;
        MockUserPrompt prompt;
        PrintPreviewPresenter presenter(files, prompt);
        const DataReport1 sheet;
        withOpenPreview(presenter, sheet, [](QDialog& dialog) {
            // The available area of the screen the dialog actually opened on, which takes the
            // taskbar into account.
            const QRect available = dialog.screen()->availableGeometry();
            QVERIFY(available.contains(dialog.geometry()));
            auto* page = dialog.findChild<QPrintPreviewWidget*>();
            QVERIFY(page);
            // FitInView scales the page so all of it is visible in the preview widget.
            QCOMPARE(page->zoomMode(), QPrintPreviewWidget::FitInView);
        });
    }

    // One job of two pages for a printer that prints both sides: the
    // declaration's side first. Printed here to a PDF printer (which has
    // one side, and keeps the pages).
    void bothSidesAreOneJob()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"sheet.pdf"_s);
        // A PDF printer prints one side only and keeps every page, so both sides of the one job
        // can be checked in the file.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        const DataReport1 back;
        rptReport front(MockClock(QDate(2026, 12, 13)));
        // Fills the label "ghdw" on the front so the printed form carries a name.
        front.SetReportLabel(u"ghdw"_s, u"王五"_s);
        // paintBothSides reports success and paints the front and then the back into the printer
        // as a single job.
        QVERIFY(PrintPreviewPresenter::paintBothSides(printer, front, back));
        QVERIFY(!rasterisePdfPage(pdf, 30, 1).isNull());
        QVERIFY(!rasterisePdfPage(pdf, 30, 2).isNull());
        // Rasterising a page that does not exist gives a null image, so pages 1 and 2 existing and
        // page 3 missing means exactly two pages.
        QVERIFY(rasterisePdfPage(pdf, 30, 3).isNull());
        // The form's title on the first side, the instructions' on the second.
        QVERIFY(pdfText(pdf, 1).contains(u"纳 税 申 报 表"_s));
        QVERIFY(pdfText(pdf, 2).contains(u"填表说明"_s));
    }

    // The print dialog shows the kept two-sided answer among its options;
    // cancelled, it keeps it as it was.
    void printDialogShowsTheTwoSidedAnswer_data()
    {
        QTest::addColumn<bool>("kept");
        QTest::newRow("both sides") << true;
        QTest::newRow("one side") << false;
    }
    void printDialogShowsTheTwoSidedAnswer()
    {
        QFETCH(bool, kept);
        MockFileChooser files;
        MockUserPrompt prompt;
        PrintPreviewPresenter presenter(files, prompt);
        BothSidesSetting setting;
        // The kept answer is set before printing so the dialog's option must start from it.
        setting.set(kept);
        // The presenter is given a pointer to the setting, which it reads to check the option; the
        // final check shows that a cancelled dialog does not write to it.
        presenter.setBothSidesSetting(&setting);
        const DataReport1 sheet;
        bool seen = false;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()));
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            auto* option = dialog->findChild<QCheckBox*>(u"bothSidesOption"_s);
            QVERIFY(option);
            QCOMPARE(option->text(), PrintPreviewPresenter::bothSidesOptionText());
            QCOMPARE(option->isChecked(), kept);
            // The box is flipped before rejecting, so the final comparison shows that the change
            // is thrown away on cancel.
            option->setChecked(!kept);
            seen = true;
            dialog->reject();
        });
        // print returns false when its dialog is rejected.
        QVERIFY(!presenter.print(sheet));
        QVERIFY(seen);
        // value() is an optional; it must still hold the answer set before printing.
        QCOMPARE(setting.value(), std::optional<bool>(kept));
    }

    void unwritableFileIsReported()
    {
        MockFileChooser files;
        // The folder does not exist, so writing the PDF there fails.
        files.setNextFileName(u"/nonexistent-folder/x.pdf"_s);
        MockUserPrompt prompt;
        PrintPreviewPresenter presenter(files, prompt);
        const DataReport1 sheet;
        // A failed write makes saveAsPdf return false and show exactly one error prompt naming the
        // path.
        QVERIFY(!presenter.saveAsPdf(sheet));
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.shown[0].icon, UserPrompt::Icon::Error);
        QVERIFY(prompt.shown[0].text.contains(u"/nonexistent-folder/x.pdf"_s));
        // Cancelled: nothing written, nothing said.
        QVERIFY(!presenter.saveAsPdf(sheet));
        QCOMPARE(prompt.shown.size(), 1);
    }
};

// QTEST_MAIN creates the QApplication the dialogs need and runs each private slot, with
// initTestCase first; the moc include supplies the meta-object for a Q_OBJECT class defined in a
// .cpp file.
QTEST_MAIN(TestPrintPreview)
#include "tst_printpreview.moc"
