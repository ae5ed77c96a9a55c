// The preview window of the printed declaration: its title, and the action
// that saves the report as a PDF file.
#include "CjkFonts.h"
#include "DataReport1.h"
#include "PdfRaster.h"
#include "PrintPreviewPresenter.h"
#include "mock/MockFileChooser.h"
#include "mock/MockUserPrompt.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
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
        bool seen = false;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            seen = true;
            clerk(*dialog);
            dialog->reject();
        });
        presenter.preview(report);
        QVERIFY(seen);
    }

private slots:
    void initTestCase() { QVERIFY(CjkFonts::install()); }

    void previewIsModalAndTitledWithTheReport()
    {
        MockFileChooser files;
        MockUserPrompt prompt;
        PrintPreviewPresenter presenter(files, prompt);
        const DataReport1 sheet;
        withOpenPreview(presenter, sheet, [](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), u"VardeckV2.0-填表说明"_s);
            QVERIFY(dialog.isModal());
            QVERIFY(dialog.findChild<QPrintPreviewWidget*>());
        });
    }

    void saveActionWritesThePdfChosen()
    {
        QTemporaryDir dir;
        MockFileChooser files;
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
        QCOMPARE(files.calls, 1);
        QVERIFY(prompt.shown.isEmpty());
        // The extension is added; the file holds one A4 page.
        const QImage page = rasterisePdfPage(dir.filePath(u"back.pdf"_s), 20);
        QVERIFY(!page.isNull());
        QVERIFY(qAbs(page.width() - 210 / 25.4 * 20) < 1 && qAbs(page.height() - 297 / 25.4 * 20) < 1);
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

    void unwritableFileIsReported()
    {
        MockFileChooser files;
        files.setNextFileName(u"/nonexistent-folder/x.pdf"_s);
        MockUserPrompt prompt;
        PrintPreviewPresenter presenter(files, prompt);
        const DataReport1 sheet;
        QVERIFY(!presenter.saveAsPdf(sheet));
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.shown[0].icon, UserPrompt::Icon::Error);
        QVERIFY(prompt.shown[0].text.contains(u"/nonexistent-folder/x.pdf"_s));
        // Cancelled: nothing written, nothing said.
        QVERIFY(!presenter.saveAsPdf(sheet));
        QCOMPARE(prompt.shown.size(), 1);
    }
};

QTEST_MAIN(TestPrintPreview)
#include "tst_printpreview.moc"
