/*
 * Runs whole record workflows through the main window's own widgets. Text goes into fields by key
 * clicks and input-method commits, toolbar buttons are clicked, and the tests check prompt texts,
 * the query box, the panel and what the business store really holds. Mocks answer the yes/no
 * questions, pick a record when the owner chooser is shown, and supply export file names. Both
 * stores live at a TestBackend location, and init requires freshStore to report no error before
 * each test. Stored rows are read back with SQL on the TaxValues table, whose payload holds
 * newline-separated field values placed by DeclarationFields positions.
 */
#include "common/DeclarationFields.h"
#include "declaration/MainForm.h"
#include "declaration/ui/DeclarationPanel.h"
#include "pictures/PictureButton.h"
#include "platform/GbkCodec.h"
#include "shell/MainWindow.h"
#include "store/DBClass.h"
#include "store/EDBClass.h"
#include "tests/declaration/MockOwnerChooser.h"
#include "tests/mock/MockClock.h"
#include "tests/mock/MockFileChooser.h"
#include "tests/mock/MockUserPrompt.h"
#include "tests/seats/TestBackend.h"
#include "tests/shell/SampleDealer.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

// The main window's record commands driven through its own widgets, with the
// questions, the owner selection and the file dialog answered by mocks.
class TestMainWindowRecords : public QObject
{
    Q_OBJECT

private:
    struct Fixture
    {
        Fixture()
        {
            addSampleDealer(dealers);
            // Both choosers are set before openWindow, so owner selection and the file dialog
            // reach the mocks from the start.
            form.setOwnerChooser(&owners);
            form.setFileChooser(&files);
            window.openWindow();
        }
        QTemporaryDir dir;
        DBClass business{TestBackend::location(dir.filePath(u"BizData.dbf"_s))};
        EDBClass dealers{TestBackend::location(dir.filePath(u"Enterprise.dbf"_s))};
        MockUserPrompt prompt;
        MockClock clock{QDate(2007, 5, 1)};
        MockOwnerChooser owners;
        MockFileChooser files;
        MainForm form{1, business, dealers, prompt, clock};
        MainWindow window{form, business, prompt, clock};

        QLineEdit* line(const QString& name) { return window.panel()->lineEdit(name); }
        // Replaces a field's text as a clerk would: it selects all, presses Delete, then types, so
        // old and new text never mix.
        void type(const QString& field, const QString& text)
        {
            QLineEdit* edit = line(field);
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            typeInto(edit, text);
        }
        // Latin text by keys; Chinese as an input method commits it.
        static void typeInto(QWidget* widget, const QString& text)
        {
            for (const QChar c : text) {
                // Characters below 0x80 have a key to click. Others, such as 王, have none, so each
                // arrives as its own input-method commit string.
                if (c.unicode() < 0x80) {
                    QTest::keyClick(widget, c.toLatin1());
                } else {
                    QInputMethodEvent commit;
                    commit.setCommitString(QString(c));
                    QApplication::sendEvent(widget, &commit);
                }
            }
        }
        void click(ToolbarButton button) { QTest::mouseClick(window.button(button), Qt::LeftButton); }
        // Counts TaxValues rows straight from the store; -1 marks a failed query and never matches
        // an expected count.
        int rowCount()
        {
            std::optional<RecordSet> rs = business.SelectRec(u"Select count(*) From TaxValues"_s);
            return rs ? rs->value(0).toInt() : -1;
        }
        // Reads row id's payload; the result is empty when the query fails or no row has that id.
        QString storedPayload(qint64 id)
        {
            std::optional<RecordSet> rs =
                business.SelectRec(u"Select TaxValues From TaxValues Where ID = ?"_s, {id});
            return rs && !rs->atEnd() ? rs->text(u"TaxValues"_s) : QString();
        }
    };

private slots:
    void init() { QCOMPARE(TestBackend::freshStore(), QString()); }

    // One declaration goes through save, clear, pick, modify, export, search, the query button and
    // delete, each step starting from the state the previous one left.
    void aDaysWork()
    {
        Fixture f;
        f.window.show();
        // The window must be active for the key clicks on the query box and the focus checks
        // below.
        QApplication::setActiveWindow(&f.window);
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QComboBox* query = f.window.queryBox();

        // Type a declaration and save it.
        f.window.panel()->dateEdit()->setDate(QDate(2007, 4, 30));
        f.type(u"ghdw"_s, u"王五"_s);
        f.type(u"sfzhm"_s, u"110108197001011232"_s);
        f.type(u"fpdm"_s, u"111001071001"_s);
        f.type(u"fphm"_s, u"00012345"_s);
        f.type(u"jshj"_s, u"150000"_s);
        f.type(u"cpxh"_s, u"SVW7182"_s);
        f.type(u"fdjhm"_s, u"E123456"_s);
        f.type(u"cjhm"_s, u"LSVAU033612345678"_s);
        f.click(ToolbarButton::Save);
        // Saving a new declaration asks to add, then confirms. The recent list then holds the
        // buyer name, with the row id as item data.
        QCOMPARE(f.prompt.texts(), QStringList({u"是否要增加记录？"_s, u"增加成功！"_s}));
        const qint64 id = f.form.model().curRecId();
        QVERIFY(id > 0);
        QCOMPARE(f.rowCount(), 1);
        QCOMPARE(query->count(), 1);
        QCOMPARE(query->itemText(0), u"王五"_s);
        QCOMPARE(query->itemData(0).toLongLong(), id);

        // Clear the window.
        f.click(ToolbarButton::Clear);
        QCOMPARE(f.line(u"ghdw"_s)->text(), QString());
        QCOMPARE(f.form.model().curRecId(), qint64(0));
        QCOMPARE(query->currentIndex(), -1);

        // Pick it from the recent list.
        QTest::keyClick(query, Qt::Key_Down);
        QCOMPARE(f.form.model().curRecId(), id);
        QCOMPARE(f.line(u"ghdw"_s)->text(), u"王五"_s);
        // The amount typed as 150000 comes back with two decimals.
        QCOMPARE(f.line(u"jshj"_s)->text(), u"150000.00"_s);
        QCOMPARE(f.window.panel()->dateEdit()->date(), QDate(2007, 4, 30));
        QVERIFY(f.owners.shown.isEmpty());

        // Modify it.
        f.prompt.clear();
        f.type(u"jshj"_s, u"148000"_s);
        f.click(ToolbarButton::Modify);
        QCOMPARE(f.prompt.texts(), QStringList({u"是否要修改记录？"_s, u"修改成功！"_s}));
        // Each field sits between newlines in the payload, so the new amount must appear as a
        // whole field, 148000.00.
        QVERIFY(f.storedPayload(id).contains(u"\n148000.00\n"_s));
        QCOMPARE(f.rowCount(), 1);

        // Export it.
        f.prompt.clear();
        const QString exported = f.dir.filePath(u"exchange.xml"_s);
        f.files.setNextFileName(exported);
        f.click(ToolbarButton::Export);
        QVERIFY(f.prompt.shown.isEmpty());
        QFile file(exported);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString written = GbkCodec::decode(file.readAll());
        // The export file is GBK-encoded and must equal the form's own XML conversion of its
        // current payload, with CRLF line ends.
        QCOMPARE(written, f.form.common().Decode2DBarCodeToXMLDoc(f.form.BuildEncodeFromForm(), 0));
        QVERIFY(written.contains(u"<ghdw>王五</ghdw>\r\n"_s));

        // Find it again by part of the name and Enter in the query box.
        f.click(ToolbarButton::Clear);
        query->lineEdit()->setFocus();
        QTRY_VERIFY(query->lineEdit()->hasFocus() || query->hasFocus());
        // Focus may land on the combo box or its line edit, so the text goes to whichever widget
        // holds it.
        Fixture::typeInto(QApplication::focusWidget(), u"王"_s);
        QCOMPARE(f.form.records().queryBox().text(), u"王"_s);
        // Enter searches by the query text. The mock chooser then picks id and records the
        // candidate list, here one entry: the name, a tab and the VIN.
        f.owners.setNextChoice(id);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(f.owners.shown.size(), 1);
        QCOMPARE(f.owners.shown.first().first().text, u"王五\tLSVAU033612345678"_s);
        QCOMPARE(f.form.model().curRecId(), id);
        QCOMPARE(f.line(u"jshj"_s)->text(), u"148000.00"_s);
        // Enter added nothing to the list, and its release moved the focus on.
        QCOMPARE(query->count(), 1);
        QVERIFY(!query->hasFocus() && !query->lineEdit()->hasFocus());

        // The query button moves while held and searches all declarations.
        QLabel* image7 = f.window.queryButton();
        const QPoint home = image7->pos();
        f.owners.setNextChoice(id);
        // Pressing only shifts the label one pixel right and down. The search runs on release,
        // raising the chooser count from 1 to 2.
        QTest::mousePress(image7, Qt::LeftButton);
        QCOMPARE(image7->pos(), home + QPoint(1, 1));
        QCOMPARE(f.owners.shown.size(), 1);
        QTest::mouseRelease(image7, Qt::LeftButton);
        QCOMPARE(image7->pos(), home);
        QCOMPARE(f.owners.shown.size(), 2);

        // Delete it.
        f.prompt.clear();
        f.click(ToolbarButton::Delete);
        // The question shows the name and VIN joined by an ideographic space. The delete removes
        // the row, the list entry and the panel contents, and leaves no record current and no
        // print choices shown.
        QCOMPARE(f.prompt.texts(), QStringList{u"是否要删除当前记录！\n王五　LSVAU033612345678"_s});
        QCOMPARE(f.rowCount(), 0);
        QCOMPARE(query->count(), 0);
        QCOMPARE(f.line(u"ghdw"_s)->text(), QString());
        QCOMPARE(f.form.model().curRecId(), qint64(0));
        QVERIFY(!f.form.model().printChoicesShown());
    }

    // An import stored a declaration without a document kind; the clerk
    // looked at one with 军(警)官证 before. The list shows nothing chosen, and
    // a modify is refused with the field marked instead of storing the
    // previous declaration's kind.
    void declarationWithoutADocumentKindShowsNone()
    {
        Fixture f;
        fillValidDeclaration(f.form.model());
        QString payload = f.form.BuildEncodeFromForm();
        QStringList values = payload.split(u'\n');
        // DeclarationFields positions are 1-based, hence the -1 into the split list. The kind is
        // cleared, and the rate 3% is not among the list's entries, so the list later shows
        // nothing chosen.
        values[DeclarationFields::position(u"nsrzjzlmc"_s) - 1].clear();
        values[DeclarationFields::position(u"zzssl"_s) - 1] = u"3%"_s;
        FieldTable row;
        row.append(u"TaxValues"_s, values.join(u'\n'));
        row.append(u"FillDate"_s, u"2007-05-01"_s);
        row.append(u"EID"_s, u"1"_s);
        row.appendSpare();
        qint64 imported = 0;
        // InsertRecRID returns an empty error text on success and writes the new row id into
        // imported.
        QVERIFY(f.business.InsertRecRID(u"TaxValues"_s, row, u"ID"_s, imported).isEmpty());
        // Card code 30, shown as 军(警)官证, and 13% are saved as a second declaration, so the panel
        // holds those choices when the imported row is shown.
        f.form.model().selectCardCode(30);
        f.form.model().selectListText(u"zzssl"_s, u"13%"_s);
        f.click(ToolbarButton::Save);
        const qint64 officer = f.form.model().curRecId();
        QVERIFY(officer > 0);
        QComboBox* kind = f.window.panel()->comboBox(u"nsrzjzlmc"_s);
        QComboBox* rate = f.window.panel()->comboBox(u"zzssl"_s);
        QCOMPARE(kind->currentText(), u"军(警)官证"_s);

        f.prompt.clear();
        QVERIFY(f.form.records().ShowRecord(imported));
        QCOMPARE(kind->currentIndex(), -1);
        QCOMPARE(kind->currentText(), QString());
        QCOMPARE(rate->currentIndex(), -1);
        f.click(ToolbarButton::Modify);
        QCOMPARE(f.prompt.texts(), QStringList{u"黄色背景为必填项！"_s});
        QCOMPARE(f.window.panel()->background(u"nsrzjzlmc"_s), DeclarationPanel::faultColour());
        QCOMPARE(f.window.panel()->background(u"zzssl"_s), DeclarationPanel::faultColour());
        // The refused modify leaves the stored payload exactly as it was inserted.
        QCOMPARE(f.storedPayload(imported), values.join(u'\n'));

        // Chosen from the list by the clerk, it is stored.
        kind->setCurrentIndex(0);
        rate->setCurrentIndex(rate->findText(u"13%"_s));
        f.prompt.clear();
        f.click(ToolbarButton::Modify);
        QCOMPARE(f.prompt.texts(), QStringList({u"是否要修改记录？"_s, u"修改成功！"_s}));
        const QStringList stored = f.storedPayload(imported).split(u'\n');
        QCOMPARE(stored.value(DeclarationFields::position(u"nsrzjzlmc"_s) - 1), u"10"_s);
        QCOMPARE(stored.value(DeclarationFields::position(u"zzssl"_s) - 1), u"13%"_s);
    }

    // The row goes in through the fixture's own store, unseen by the window. Refresh then reloads
    // the list, hides the print choices and asks nothing.
    void refreshShowsRowsStoredElsewhere()
    {
        Fixture f;
        fillValidDeclaration(f.form.model());
        FieldTable row;
        row.append(u"TaxValues"_s, f.form.BuildEncodeFromForm());
        row.append(u"FillDate"_s, u"2007-05-01"_s);
        row.append(u"EID"_s, u"1"_s);
        row.appendSpare();
        qint64 id = 0;
        QVERIFY(f.business.InsertRecRID(u"TaxValues"_s, row, u"ID"_s, id).isEmpty());
        QCOMPARE(f.window.queryBox()->count(), 0);
        f.form.model().setPrintChoicesShown(true);
        f.click(ToolbarButton::Refresh);
        QCOMPARE(f.window.queryBox()->count(), 1);
        QCOMPARE(f.window.queryBox()->itemData(0).toLongLong(), id);
        QVERIFY(!f.form.model().printChoicesShown());
        QVERIFY(f.prompt.shown.isEmpty());
    }

    void declarationsStoredElsewhereShowOnTheNextTick()
    {
        Fixture f;
        // The lists timer fires every 8000 ms and reloads the recent list, so a row inserted
        // through a second DBClass on the same file shows within the 10 s wait.
        QCOMPARE(f.window.listsTimer().interval(), 8000);
        QVERIFY(f.window.listsTimer().isActive());
        QCOMPARE(f.window.queryBox()->count(), 0);
        // vardeck-cli or a second seat stores a declaration through its own connection.
        DBClass other(TestBackend::location(f.dir.filePath(u"BizData.dbf"_s)));
        fillValidDeclaration(f.form.model());
        FieldTable row;
        row.append(u"TaxValues"_s, f.form.BuildEncodeFromForm());
        row.append(u"FillDate"_s, u"2007-05-01"_s);
        row.append(u"EID"_s, u"1"_s);
        row.appendSpare();
        qint64 id = 0;
        QCOMPARE(other.InsertRecRID(u"TaxValues"_s, row, u"ID"_s, id), QString());
        QTRY_COMPARE_WITH_TIMEOUT(f.window.queryBox()->count(), 1, 10000);
        QCOMPARE(f.window.queryBox()->itemData(0).toLongLong(), id);
        QVERIFY(f.prompt.shown.isEmpty());
    }
};

QTEST_MAIN(TestMainWindowRecords)
#include "tst_mainwindowrecords.moc"
