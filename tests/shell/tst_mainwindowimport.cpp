/*
 * Tests the window's import side: the automatic invoice poll that setupImports starts, the Fetch
 * button opening the data panel, and the Import button. The Import button reads a tab-separated
 * backup file picked through a mock file chooser. Before each test, init() calls
 * TestBackend::freshStore(), and the Fixture opens its stores at TestBackend::location() paths in
 * a temporary folder. The fixture stores the sample dealer, hands the window the mock chooser and
 * sets up the imports before openWindow.
 */
#include "declaration/MainForm.h"
#include "import/InvoicePoll.h"
#include "import/ui/DataPanel.h"
#include "pictures/PictureButton.h"
#include "platform/GbkCodec.h"
#include "platform/IniSettingsStore.h"
#include "settings/Registry.h"
#include "shell/MainWindow.h"
#include "store/DBClass.h"
#include "store/EDBClass.h"
#include "tests/mock/MockClock.h"
#include "tests/mock/MockFileChooser.h"
#include "tests/mock/MockUserPrompt.h"
#include "tests/seats/TestBackend.h"
#include "tests/shell/SampleDealer.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The window's import buttons, the data panel and the automatic poll.
class TestMainWindowImport : public QObject
{
    Q_OBJECT

private:
    struct Fixture
    {
        // All of this runs before openWindow, and pollRunsFromTheWindowsLoad finds the poll's
        // timer already running once construction ends.
        Fixture()
        {
            addSampleDealer(dealers);
            window.setFileChooser(&files);
            window.setupImports(registry, u"甲汽车销售公司"_s, u"jdcxs_invoice_none"_s,
                                TestBackend::location(dir.filePath(u"Enterprise.dbf"_s)));
            window.openWindow();
        }
        QTemporaryDir dir;
        DBClass business{TestBackend::location(dir.filePath(u"BizData.dbf"_s))};
        EDBClass dealers{TestBackend::location(dir.filePath(u"Enterprise.dbf"_s))};
        IniSettingsStore settings{dir.filePath(u"settings"_s), nullptr};
        Registry registry{settings};
        MockUserPrompt prompt;
        MockFileChooser files;
        MockClock clock{QDate(2007, 5, 1)};
        MainForm form{1, business, dealers, prompt, clock};
        MainWindow window{form, business, prompt, clock};

        // One invoice of the backup file: 30 values separated by tabs.
        QString backupFile(const QString& vin)
        {
            // QStringList(30) holds 30 empty strings, so unset values stay empty and the join
            // gives 29 tabs.
            QStringList v(30);
            v[0] = u"2007-04-30"_s;
            v[1] = u"111001071001"_s;
            v[2] = u"00012345"_s;
            v[4] = u"0.17"_s;
            v[6] = u"150000.00"_s;
            v[13] = u"SVW7182"_s;
            v[14] = u"汽车"_s;
            v[19] = u"E123456"_s;
            v[20] = vin;
            v[26] = u"1"_s; // from the 27th value on, empty ones are skipped
            v[27] = u"110108197001011232"_s;
            // The seller's taxer number is the stored dealer's, so the invoice belongs to the
            // dealer the window was set up on.
            v[28] = sampleDealerRow().value(u"TaxerNo"_s);
            v[29] = u"王五"_s;
            const QString path = dir.filePath(u"fp_bfhf.txt"_s);
            QFile f(path);
            // The line is GBK-encoded with a CRLF end. If the open fails nothing is written, but
            // the path is still returned.
            if (f.open(QIODevice::WriteOnly))
                f.write(GbkCodec::encode(v.join(u'\t') + u"\r\n"_s));
            return path;
        }
    };

private slots:
    // freshStore returns an empty string on success, and any other text fails the test before a
    // Fixture is built.
    void init() { QCOMPARE(TestBackend::freshStore(), QString()); }

    void pollRunsFromTheWindowsLoad()
    {
        Fixture f;
        QVERIFY(f.window.invoicePoll());
        QVERIFY(f.window.invoicePoll()->timer().isActive());
        // The poll runs every 8000 ms on the data source passed to setupImports.
        QCOMPARE(f.window.invoicePoll()->timer().interval(), 8000);
        QCOMPARE(f.window.invoicePoll()->dataSource(), u"jdcxs_invoice_none"_s);
    }

    void fetchButtonOpensTheDataPanel()
    {
        Fixture f;
        f.window.show();
        QVERIFY(!f.window.dataPanel()->isVisible());
        QTest::mouseClick(f.window.button(ToolbarButton::Fetch), Qt::LeftButton);
        QVERIFY(f.window.dataPanel()->isVisible());
        // The panel's source combo opens on jdcxs_invoice21, not on the poll's jdcxs_invoice_none.
        QCOMPARE(f.window.dataPanel()->findChild<QComboBox*>()->currentText(), u"jdcxs_invoice21"_s);
        // Both dates show whole: each box is as wide as its text asks.
        for (const QString& name : {u"startDate"_s, u"endDate"_s}) {
            auto* box = f.window.dataPanel()->findChild<QDateEdit*>(name);
            // A box narrower than its size hint would cut its date text, and the field name is
            // printed if one fails.
            QVERIFY2(box->width() >= box->sizeHint().width(), qPrintable(name));
        }
    }

    void importButtonCancelledDoesNothing()
    {
        Fixture f;
        QTest::mouseClick(f.window.button(ToolbarButton::Import), Qt::LeftButton);
        // Without setNextFileName the import ends after the chooser: the chooser is asked once,
        // with this caption and the backup file name proposed, and no prompt follows.
        QCOMPARE(f.files.calls, 1);
        QCOMPARE(f.files.lastCaption, u"请选择您要导入的文本文件"_s);
        QVERIFY(f.files.lastProposedName.endsWith(u"fp_bfhf.txt"_s));
        QVERIFY(f.prompt.shown.isEmpty());
    }

    void importButtonStoresAndRefreshesTheLists()
    {
        Fixture f;
        f.files.setNextFileName(f.backupFile(u"LSVAU033612345678"_s));
        QTest::mouseClick(f.window.button(ToolbarButton::Import), Qt::LeftButton);
        // On failure, every prompt text is joined into the message, so the test shows what was
        // said instead.
        QVERIFY2(f.prompt.lastText().startsWith(u"    本次共导入 1 条数据!!"_s),
                 qPrintable(f.prompt.texts().join(u" / "_s)));
        QCOMPARE(f.window.queryBox()->count(), 1);
        // One stored invoice gives one query entry, named by the buyer taken from the last value
        // of the line.
        QCOMPARE(f.window.queryBox()->itemText(0), u"王五"_s);
    }
};

QTEST_MAIN(TestMainWindowImport)
#include "tst_mainwindowimport.moc"
