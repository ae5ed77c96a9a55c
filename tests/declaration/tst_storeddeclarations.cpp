/*
 * Tests StoredDeclarations, which adds, modifies and deletes declarations and reads them back.
 * Declarations live in the TaxValues table as payloads of line-feed-separated values, and the
 * class keeps two lists: the recent list in queryBox and the full list in allDeclarations. Each
 * test builds a RecordsFixture and runs commands through f.form.records(). The fixture provides
 * the form, the model, the SQLite store, a mock prompt, a mock owner chooser and a settable clock.
 * Outcomes are read from the prompts shown, the rows stored and the model, and answers are
 * scripted with setNextAnswers and setNextChoice. Some tests open a second connection or DBClass
 * on the same file to act as another program.
 */
#include "common/CommonClass.h"
#include "common/DeclarationFields.h"
#include "declaration/StoredDeclarations.h"
#include "tests/declaration/RecordsFixture.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <functional>

namespace {
using Icon = UserPrompt::Icon;

// DeclarationFields numbers payload positions from 1, hence the -1. A position past the end gives
// an empty string through QList::value.
QString valueAt(const QString& payload, const QString& field)
{
    return payload.split(u'\n').value(DeclarationFields::position(field) - 1);
}

// Collects every chooser line's text so that whole chooser contents compare in one QCOMPARE.
QStringList lineTexts(const QList<OwnerChooser::Line>& lines)
{
    QStringList out;
    for (const OwnerChooser::Line& l : lines)
        out.append(l.text);
    return out;
}

// Collects a list's buyer names in list order.
QStringList names(const DeclarationList& list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out.append(list.text(i));
    return out;
}
} // namespace

class TestStoredDeclarations : public QObject
{
    Q_OBJECT

private slots:
    // Add asks first and then confirms with an Information prompt. The row must hold exactly the
    // payload the form built, dealer 1 as EID and the clock's today as FillDate, and both lists
    // must show it without a refresh.
    void addStoresTheDeclarationAndMakesItCurrent()
    {
        RecordsFixture f;
        const QString payload = f.form.BuildEncodeFromForm();
        // The payload is taken before the clock is set and still matches the stored one, so the
        // fill date is kept only in its own column.
        f.clock.setToday(QDate(2007, 5, 3));
        f.form.records().AddDeclaration();

        QCOMPARE(f.prompt.texts(), QStringList({u"是否要增加记录？"_s, u"增加成功！"_s}));
        QCOMPARE(f.prompt.shown.at(1).icon, Icon::Information);
        QCOMPARE(f.prompt.shown.at(1).title, u"系统提示"_s);
        const qint64 id = f.model().curRecId();
        QVERIFY(id > 0);
        std::optional<RecordSet> rs = f.business.SelectRec(u"Select * From TaxValues Where ID = ?"_s, {id});
        QVERIFY(rs && !rs->atEnd());
        QCOMPARE(rs->text(u"TaxValues"_s), payload);
        QCOMPARE(rs->value(u"EID"_s).toLongLong(), qint64(1));
        QCOMPARE(rs->value(u"FillDate"_s).toDate(), QDate(2007, 5, 3));
        // Both lists show it at once.
        QCOMPARE(f.form.records().queryBox().items().count(), 1);
        QCOMPARE(f.form.records().queryBox().items().text(0), u"王五"_s);
        QCOMPARE(f.form.records().queryBox().items().id(0), id);
        QCOMPARE(f.form.records().queryBox().items().copy(0), u"LSVAU033612345678"_s);
        QCOMPARE(f.form.records().allDeclarations().id(0), id);
    }

    void duplicateIsRefusedBeforeAnyQuestion_data()
    {
        QTest::addColumn<qint64>("firstDealer");
        QTest::newRow("stored by this dealer") << qint64(1);
        QTest::newRow("stored by another dealer") << qint64(2);
    }

    // A stored payload equal to the form's is refused with one warning before the add question,
    // whichever dealer stored it. Nothing is inserted and curRecId stays 0.
    void duplicateIsRefusedBeforeAnyQuestion()
    {
        QFETCH(qint64, firstDealer);
        RecordsFixture f;
        f.storeRow(f.form.BuildEncodeFromForm(), firstDealer);
        f.form.records().AddDeclaration();
        QCOMPARE(f.prompt.texts(), QStringList{u"此申报信息已经存在，不能重复增加！"_s});
        QCOMPARE(f.prompt.shown.first().icon, Icon::Warning);
        QCOMPARE(f.rowCount(), 1);
        QCOMPARE(f.model().curRecId(), qint64(0));
    }

    // The second add of a payload holding an apostrophe must still be recognised as a duplicate,
    // so the comparison survives quoting.
    void payloadWithApostropheIsComparedWhole()
    {
        RecordsFixture f;
        f.model().setText(u"nsrdz"_s, u"O'Brien Street 1"_s);
        f.form.records().AddDeclaration();
        QCOMPARE(f.prompt.lastText(), u"增加成功！"_s);
        f.prompt.clear();
        f.form.records().AddDeclaration();
        QCOMPARE(f.prompt.texts(), QStringList{u"此申报信息已经存在，不能重复增加！"_s});
        QCOMPARE(f.rowCount(), 1);
    }

    void cashEmptiesTheBankFieldsBeforeStoring_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("add") << u"add"_s;
        QTest::newRow("modify") << u"modify"_s;
    }

    // With fkfs on cash, khyh and zh are stored empty and are emptied in the model as well, for
    // add and modify alike.
    void cashEmptiesTheBankFieldsBeforeStoring()
    {
        QFETCH(QString, command);
        RecordsFixture f;
        // Modify needs a stored row and a change, or it would be refused as unchanged before
        // reaching the bank fields.
        if (command == u"modify"_s) {
            f.form.records().AddDeclaration();
            f.model().setText(u"jshj"_s, u"160000"_s);
        }
        QCOMPARE(f.model().listText(u"fkfs"_s), u"现金"_s);
        // Left over from an import or a text file: the payment rule never saw them.
        f.model().setText(u"khyh"_s, u"中国工商银行"_s);
        f.model().setText(u"zh"_s, u"6222020200012345678"_s);
        if (command == u"add"_s)
            f.form.records().AddDeclaration();
        else
            f.form.records().ModifyDeclaration();
        QCOMPARE(f.prompt.lastText(), command == u"add"_s ? u"增加成功！"_s : u"修改成功！"_s);
        const QString stored = f.storedPayload(f.model().curRecId());
        QCOMPARE(valueAt(stored, u"fkfs"_s), u"现金"_s);
        QCOMPARE(valueAt(stored, u"khyh"_s), QString());
        QCOMPARE(valueAt(stored, u"zh"_s), QString());
        QCOMPARE(f.model().text(u"khyh"_s), QString());
    }

    // Under bank transfer the account is stored as typed.
    void bankTransferKeepsTheBankFields()
    {
        RecordsFixture f;
        f.model().selectListText(u"fkfs"_s, u"银行转帐"_s);
        f.model().setText(u"khyh"_s, u"中国工商银行"_s);
        f.model().setText(u"zh"_s, u"6222020200012345678"_s);
        f.form.records().AddDeclaration();
        QCOMPARE(f.prompt.lastText(), u"增加成功！"_s);
        QCOMPARE(valueAt(f.storedPayload(f.model().curRecId()), u"zh"_s), u"6222020200012345678"_s);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("modify without change") << u"modify"_s << true << QString() << u"您没有做任何修改！"_s;
        QTest::newRow("modify of a new declaration")
            << u"modify"_s << false << QString() << u"没有选择信息，不能修改！"_s;
        QTest::newRow("delete of a new declaration")
            << u"delete"_s << false << QString() << u"没有选择信息，不能删除！"_s;
        QTest::newRow("add failing the input check")
            << u"add"_s << false << u"jshj"_s << u"黄色背景必须为数字！"_s;
        QTest::newRow("modify failing the VIN check")
            << u"modify"_s << true << u"cjhm"_s << u"车辆识别代号校验未通过!"_s;
    }

    // Each refusal shows one message that is not a question. The row count, curRecId and the
    // stored payload all stay as they were; for a row never stored, id is 0.
    void refusals()
    {
        QFETCH(QString, command);
        QFETCH(bool, stored);
        QFETCH(QString, change);
        QFETCH(QString, message);
        RecordsFixture f;
        if (stored)
            f.form.records().AddDeclaration();
        const qint64 id = f.model().curRecId();
        const QString before = f.storedPayload(id);
        if (change == u"jshj"_s)
            f.model().setText(u"jshj"_s, u"abc"_s);
        if (change == u"cjhm"_s)
            f.model().setText(u"cjhm"_s, u"LSVAU033612345679"_s);
        f.prompt.clear();
        if (command == u"add"_s)
            f.form.records().AddDeclaration();
        else if (command == u"modify"_s)
            f.form.records().ModifyDeclaration();
        else
            f.form.records().DeleteDeclaration();

        QCOMPARE(f.prompt.texts(), QStringList{message});
        QVERIFY(f.prompt.shown.first().icon != Icon::Question);
        QCOMPARE(f.rowCount(), stored ? 1 : 0);
        QCOMPARE(f.model().curRecId(), id);
        QCOMPARE(f.storedPayload(id), before);
    }

    void answeringNoChangesNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("question");
        // A question that replaces or removes a stored declaration has No
        // as its default answer.
        QTest::addColumn<bool>("cautious");
        QTest::newRow("add") << u"add"_s << u"是否要增加记录？"_s << false;
        QTest::newRow("modify") << u"modify"_s << u"是否要修改记录？"_s << true;
        // The delete question names the buyer and VIN, joined by a full-width space.
        QTest::newRow("delete") << u"delete"_s << QString(u"是否要删除当前记录！\n王五　"_s + sampleVin(1))
                                << true;
    }

    // No to the save question leaves the store, curRecId and the typed jshj untouched. Modify and
    // delete need a stored row, and jshj is changed first so that modify reaches its question
    // instead of refusing as unchanged.
    void answeringNoChangesNothing()
    {
        QFETCH(QString, command);
        QFETCH(QString, question);
        QFETCH(bool, cautious);
        RecordsFixture f;
        qint64 id = 0;
        if (command != u"add"_s) {
            id = f.addDeclaration(u"王五"_s, sampleVin(1));
            f.model().setText(u"jshj"_s, u"99"_s);
        }
        const QString before = f.storedPayload(id);
        f.prompt.clear();
        f.prompt.setNextAnswers({false});
        if (command == u"add"_s)
            f.form.records().AddDeclaration();
        else if (command == u"modify"_s)
            f.form.records().ModifyDeclaration();
        else
            f.form.records().DeleteDeclaration();
        QCOMPARE(f.prompt.texts(), QStringList{question});
        QCOMPARE(f.prompt.shown.first().icon, Icon::Question);
        QCOMPARE(f.prompt.shown.first().cautious, cautious);
        QCOMPARE(f.rowCount(), command == u"add"_s ? 0 : 1);
        QCOMPARE(f.storedPayload(id), before);
        QCOMPARE(f.model().curRecId(), id);
        // Add keeps the fixture's 150000, while the other commands keep the 99 typed before them.
        QCOMPARE(f.model().text(u"jshj"_s), command == u"add"_s ? u"150000"_s : u"99"_s);
    }

    // A document number that fails its check character is stored only when
    // the clerk says so; the question comes before the save's own.
    void doubtfulDocumentNumberIsAsked_data()
    {
        QTest::addColumn<bool>("storeAnyway");
        QTest::newRow("no keeps it unsaved and marked") << false;
        QTest::newRow("yes stores it as typed") << true;
    }

    // The first scripted answer goes to the document-number question and the second to the save
    // question. On No the add stops before asking its own question, and sfzhm stays marked.
    void doubtfulDocumentNumberIsAsked()
    {
        QFETCH(bool, storeAnyway);
        RecordsFixture f;
        f.model().setText(u"sfzhm"_s, u"110108197001011234"_s);
        f.prompt.setNextAnswers({storeAnyway, true});
        f.form.records().AddDeclaration();
        const QString question = u"证件号码校验未通过，请核对。是否仍然保存？"_s;
        if (!storeAnyway) {
            QCOMPARE(f.prompt.texts(), QStringList{question});
            QCOMPARE(f.rowCount(), 0);
            QCOMPARE(f.model().markedFields(), QStringList{u"sfzhm"_s});
            return;
        }
        QCOMPARE(f.prompt.texts(), QStringList({question, u"是否要增加记录？"_s, u"增加成功！"_s}));
        QCOMPARE(valueAt(f.storedPayload(f.model().curRecId()), u"sfzhm"_s), u"110108197001011234"_s);
        // Modify asks again.
        f.prompt.clear();
        f.model().setText(u"jshj"_s, u"99"_s);
        f.prompt.setNextAnswers({false});
        f.form.records().ModifyDeclaration();
        QCOMPARE(f.prompt.texts(), QStringList{question});
        // No on modify keeps the stored amount as it was saved, with two decimals.
        QCOMPARE(valueAt(f.storedPayload(f.model().curRecId()), u"jshj"_s), u"150000.00"_s);
    }

    // Modify rewrites only the current row: its payload and FillDate take the new values and the
    // clock's today, EID stays 1, and the older row keeps its buyer.
    void modifyActsOnTheRowJustAdded()
    {
        RecordsFixture f;
        const qint64 older = f.addDeclaration(u"赵六"_s, sampleVin(7));
        const qint64 id = f.addDeclaration(u"王五"_s, sampleVin(1));
        QVERIFY(id > older);
        f.model().setText(u"jshj"_s, u"160000"_s);
        f.clock.setToday(QDate(2007, 5, 9));
        f.prompt.clear();
        f.form.records().ModifyDeclaration();
        QCOMPARE(f.prompt.texts(), QStringList({u"是否要修改记录？"_s, u"修改成功！"_s}));
        QCOMPARE(f.prompt.shown.last().icon, Icon::Information);
        QCOMPARE(f.rowCount(), 2);
        QCOMPARE(f.model().curRecId(), id);
        QCOMPARE(valueAt(f.storedPayload(id), u"jshj"_s), u"160000.00"_s);
        QCOMPARE(valueAt(f.storedPayload(older), u"ghdw"_s), u"赵六"_s);
        std::optional<RecordSet> rs =
            f.business.SelectRec(u"Select FillDate, EID From TaxValues Where ID = ?"_s, {id});
        QCOMPARE(rs->value(u"FillDate"_s).toDate(), QDate(2007, 5, 9));
        QCOMPARE(rs->value(u"EID"_s).toLongLong(), qint64(1));
    }

    // Turning the form into a copy of another stored declaration is refused with the same message
    // as making no change.
    void modifyToEqualAnotherStoredDeclarationIsRefused()
    {
        RecordsFixture f;
        f.addDeclaration(u"赵六"_s, sampleVin(7));
        f.addDeclaration(u"王五"_s, sampleVin(1));
        f.model().setText(u"ghdw"_s, u"赵六"_s);
        f.model().setText(u"cjhm"_s, sampleVin(7));
        f.prompt.clear();
        f.form.records().ModifyDeclaration();
        QCOMPARE(f.prompt.texts(), QStringList{u"您没有做任何修改！"_s});
    }

    // Once the row is deleted behind the form, modify refuses with a warning while keeping
    // curRecId and the typed values; add can still store the declaration afresh.
    void modifyOfAVanishedRowIsRefused()
    {
        RecordsFixture f;
        const qint64 id = f.addDeclaration(u"王五"_s, sampleVin(1));
        QVERIFY(f.business.DeleteRec(u"TaxValues"_s, u"ID"_s, QString::number(id)).isEmpty());
        f.model().setText(u"jshj"_s, u"160000"_s);
        f.prompt.clear();
        f.form.records().ModifyDeclaration();
        QCOMPARE(f.prompt.texts(), QStringList{u"当前记录已不存在，不能修改！"_s});
        QCOMPARE(f.prompt.shown.first().icon, Icon::Warning);
        QCOMPARE(f.model().curRecId(), id);
        QCOMPARE(f.model().text(u"jshj"_s), u"160000"_s);
        // The declaration can still be saved as a new one.
        f.form.records().AddDeclaration();
        QCOMPARE(f.prompt.lastText(), u"增加成功！"_s);
        QCOMPARE(f.rowCount(), 1);
    }

    void deleteRemovesTheRowAndClearsTheForm_data()
    {
        QTest::addColumn<bool>("vanished");
        QTest::newRow("stored row") << false;
        QTest::newRow("row already gone") << true;
    }

    // After delete the form is emptied, curRecId drops to 0 and the invoice date is set to the
    // clock's today, and both lists keep only the other row. The same clearing happens when the
    // row had already gone.
    void deleteRemovesTheRowAndClearsTheForm()
    {
        QFETCH(bool, vanished);
        RecordsFixture f;
        const qint64 kept = f.addDeclaration(u"赵六"_s, sampleVin(7));
        const qint64 id = f.addDeclaration(u"王五"_s, sampleVin(1));
        if (vanished)
            QVERIFY(f.business.DeleteRec(u"TaxValues"_s, u"ID"_s, QString::number(id)).isEmpty());
        f.clock.setToday(QDate(2007, 6, 1));
        f.prompt.clear();
        // The question names what goes: the stored buyer and VIN, not what
        // the window shows since; a row already gone is named by the window.
        f.model().setText(u"ghdw"_s, u"李四"_s);
        f.form.records().DeleteDeclaration();
        QCOMPARE(f.prompt.texts(), QStringList{u"是否要删除当前记录！\n"_s +
                                               (vanished ? u"李四"_s : u"王五"_s) + u"　"_s + sampleVin(1)});
        QCOMPARE(f.rowCount(), 1);
        QCOMPARE(f.model().curRecId(), qint64(0));
        QCOMPARE(f.model().text(u"ghdw"_s), QString());
        QCOMPARE(f.model().invoiceDate(), QDate(2007, 6, 1));
        QCOMPARE(f.form.records().queryBox().items().count(), 1);
        QCOMPARE(f.form.records().queryBox().items().id(0), kept);
        QCOMPARE(f.form.records().allDeclarations().count(), 1);
    }

    void storeFailureIsShown_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("trigger");
        QTest::newRow("add") << u"add"_s << u"INSERT"_s;
        QTest::newRow("modify") << u"modify"_s << u"UPDATE"_s;
        QTest::newRow("delete") << u"delete"_s << u"DELETE"_s;
    }

    void storeFailureIsShown()
    {
        QFETCH(QString, command);
        QFETCH(QString, trigger);
        RecordsFixture f;
        qint64 id = 0;
        if (command != u"add"_s) {
            id = f.addDeclaration(u"王五"_s, sampleVin(1));
            f.model().setText(u"jshj"_s, u"160000"_s);
        }
        // Another connection makes the table refuse every change of this kind.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"saboteur"_s);
            db.setDatabaseName(f.business.databaseFile());
            QVERIFY(db.open());
            QSqlQuery q(db);
            // RAISE(ABORT, ...) makes SQLite abort each statement of that kind with the given
            // text.
            QVERIFY(q.exec(u"CREATE TRIGGER refuse BEFORE "_s + trigger +
                           u" ON TaxValues BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"_s));
        }
        QSqlDatabase::removeDatabase(u"saboteur"_s);
        f.prompt.clear();
        if (command == u"add"_s)
            f.form.records().AddDeclaration();
        else if (command == u"modify"_s)
            f.form.records().ModifyDeclaration();
        else
            f.form.records().DeleteDeclaration();
        // Two prompts are expected: the command's question, then one Error carrying the database's
        // text. curRecId and the form stay as they were before the command.
        QCOMPARE(f.prompt.shown.size(), 2);
        QCOMPARE(f.prompt.shown.last().icon, Icon::Error);
        QVERIFY2(f.prompt.lastText().contains(u"disk I/O error"_s), qPrintable(f.prompt.lastText()));
        QCOMPARE(f.model().curRecId(), id);
        QCOMPARE(f.model().text(u"ghdw"_s), u"王五"_s);
        QCOMPARE(f.model().text(u"jshj"_s), command == u"add"_s ? u"150000"_s : u"160000"_s);
    }

    void recordCommandsHideThePrintChoices_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("hides");
        QTest::newRow("add") << u"add"_s << true;
        QTest::newRow("modify") << u"modify"_s << true;
        QTest::newRow("delete") << u"delete"_s << true;
        QTest::newRow("refresh") << u"refresh"_s << true;
        QTest::newRow("new") << u"new"_s << true;
        QTest::newRow("query") << u"query"_s << false;
        QTest::newRow("recent list") << u"select"_s << false;
    }

    // Every command that saves, removes, reloads or empties hides the print choices, while query
    // and the recent-list load leave them shown. No command changes canPrintFront.
    void recordCommandsHideThePrintChoices()
    {
        QFETCH(QString, command);
        QFETCH(bool, hides);
        RecordsFixture f;
        f.model().setPrintChoicesShown(true);
        f.model().setCanPrintFront(true);
        StoredDeclarations& r = f.form.records();
        const QHash<QString, std::function<void()>> run = {
            {u"add"_s, [&] { r.AddDeclaration(); }},        {u"modify"_s, [&] { r.ModifyDeclaration(); }},
            {u"delete"_s, [&] { r.DeleteDeclaration(); }},  {u"refresh"_s, [&] { r.RefreshLists(); }},
            {u"new"_s, [&] { r.NewDeclaration(); }},        {u"query"_s, [&] { r.QueryRecord(); }},
            {u"select"_s, [&] { r.LoadSelectedRecord(); }},
        };
        // Every data row names a key of run; a missing key would return an empty std::function.
        run.value(command)();
        QCOMPARE(f.model().printChoicesShown(), !hides);
        QVERIFY(f.model().canPrintFront());
    }

    // Nine saves leave the eight newest in the recent list and all nine in the full list, both
    // newest first. LoadSelectedRecord searches only the recent list, so the oldest buyer is found
    // only through QueryRecord and the chooser.
    void recentListHoldsTheEightNewest()
    {
        RecordsFixture f;
        QList<qint64> ids;
        for (int i = 1; i <= 9; ++i)
            ids.append(f.addDeclaration(u"车主%1"_s.arg(i), sampleVin(i)));
        const DeclarationList& recent = f.form.records().queryBox().items();
        QCOMPARE(recent.count(), 8);
        QCOMPARE(recent.text(0), u"车主9"_s);
        QCOMPARE(recent.id(0), ids.at(8));
        QCOMPARE(recent.copy(0), sampleVin(9));
        QCOMPARE(recent.text(7), u"车主2"_s);
        QCOMPARE(f.form.records().allDeclarations().count(), 9);
        QCOMPARE(f.form.records().allDeclarations().text(8), u"车主1"_s);

        // The window opening loads the same lists.
        MainForm reopened(1, f.business, f.dealers, f.prompt, f.clock);
        reopened.Open();
        QCOMPARE(names(reopened.records().queryBox().items()), names(recent));
        QCOMPARE(reopened.records().allDeclarations().count(), 9);

        // The oldest is found by the query button only.
        f.form.records().NewDeclaration();
        f.prompt.clear();
        f.form.records().queryBox().setText(u"车主1"_s);
        f.form.records().LoadSelectedRecord();
        QCOMPARE(f.prompt.texts(), QStringList{u"没有找到包含此信息的记录！"_s});
        QCOMPARE(f.prompt.shown.first().icon, Icon::Warning);
        QVERIFY(f.owners.shown.isEmpty());

        f.prompt.clear();
        f.owners.setNextChoice(ids.at(0));
        f.form.records().QueryRecord();
        QVERIFY(f.prompt.shown.isEmpty());
        QCOMPARE(lineTexts(f.owners.shown.last()), QStringList{u"车主1\t"_s + sampleVin(1)});
        QCOMPARE(f.owners.shown.last().first().id, ids.at(0));
        QCOMPARE(f.model().curRecId(), ids.at(0));
        QCOMPARE(f.model().text(u"ghdw"_s), u"车主1"_s);
        QCOMPARE(f.model().text(u"cjhm"_s), sampleVin(1));
    }

    void queryButtonSearchesTheWholeHistory_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("found"); // indexes into the stored names, newest first

        // Indices point into names, which is stored oldest first; found lists them newest first,
        // the order the chooser shows.
        QTest::newRow("empty box lists every one")
            << QString() << QList<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
        QTest::newRow("one character") << u"五"_s << QList<int>{1, 0};
        QTest::newRow("two characters") << u"车主"_s << QList<int>{10, 9, 8, 7, 6, 5};
        QTest::newRow("three characters") << u"王小五"_s << QList<int>{0};
        // The search is case-sensitive: lei finds nothing, while I LEI finds LI LEI.
        QTest::newRow("case matters") << u"lei"_s << QList<int>{};
        QTest::newRow("exact case") << u"I LEI"_s << QList<int>{2};
        // '%' and '_' match only themselves: 0%_公 finds only 100%_公司, and % finds that row alone.
        QTest::newRow("percent and underscore as typed") << u"0%_公"_s << QList<int>{3};
        QTest::newRow("a wildcard matches only itself") << u"%"_s << QList<int>{3};
        // A backslash is matched as typed.
        QTest::newRow("backslash") << u":\\NEW"_s << QList<int>{4};
        QTest::newRow("another dealer's buyer") << u"王五其他"_s << QList<int>{};
        QTest::newRow("in no name") << u"李四"_s << QList<int>{};
    }

    // The query button finds also what the recent list no longer holds, by
    // the same rule, and only the dealer's own declarations.
    void queryButtonSearchesTheWholeHistory()
    {
        QFETCH(QString, typed);
        QFETCH(QList<int>, found);
        const QStringList names = {u"王小五"_s,  u"王五"_s,  u"LI LEI"_s, u"100%_公司"_s,
                                   u"C:\\NEW"_s, u"车主5"_s, u"车主6"_s,  u"车主7"_s,
                                   u"车主8"_s,   u"车主9"_s, u"车主10"_s};
        RecordsFixture f;
        QList<qint64> ids;
        for (int i = 0; i < names.size(); ++i)
            ids.append(f.addDeclaration(names.at(i), sampleVin(i)));
        // Positions 4 and 11 sit at indices 3 and 10. This row of dealer 2 has a buyer containing
        // 王五, yet it must never be offered to dealer 1.
        QStringList otherDealer(DBClass::PayloadValues);
        otherDealer[3] = u"王五其他"_s;
        otherDealer[10] = sampleVin(99);
        QVERIFY(f.storeRow(otherDealer.join(u'\n'), 2) > 0);
        // Makes the lists read the row stored directly under dealer 2.
        f.form.records().RefreshLists();
        f.form.records().NewDeclaration();
        f.prompt.clear();
        if (!found.isEmpty())
            f.owners.setNextChoice(ids.at(found.first()));

        f.form.records().queryBox().setText(typed);
        f.form.records().QueryRecord();
        if (found.isEmpty()) {
            QCOMPARE(f.prompt.texts(), QStringList{u"没有找到包含此信息的记录！"_s});
            QVERIFY(f.owners.shown.isEmpty());
            QCOMPARE(f.model().curRecId(), 0);
            return;
        }
        QVERIFY(f.prompt.shown.isEmpty());
        QCOMPARE(f.owners.shown.size(), 1);
        QStringList expected;
        for (int i : found)
            expected.append(names.at(i) + u'\t' + sampleVin(i));
        QCOMPARE(lineTexts(f.owners.shown.first()), expected);
        QCOMPARE(f.owners.shown.first().first().id, ids.at(found.first()));
        QCOMPARE(f.model().curRecId(), ids.at(found.first()));
        QCOMPARE(f.model().text(u"ghdw"_s), names.at(found.first()));
    }

    void searchIsAnExactSubstringOfTheBuyerName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        const QString li = u"LI LEI\t"_s + sampleVin(1);
        const QString wang = u"王五\t"_s + sampleVin(2);
        const QString wangA = u"王小五\t"_s + sampleVin(3);
        QTest::newRow("empty box lists every recent one") << QString() << QStringList{wangA, wang, li};
        QTest::newRow("part of a name") << u"五"_s << QStringList{wangA, wang};
        QTest::newRow("whole name") << u"王五"_s << QStringList{wang};
        QTest::newRow("case matters") << u"lei"_s << QStringList();
        // A full VIN matches no buyer name, so VINs are not searched.
        QTest::newRow("a VIN is not searched") << sampleVin(2) << QStringList();
    }

    // LoadSelectedRecord matches typed text as a case-sensitive substring of the recent list's
    // buyer names. The name added as li lei is expected back as LI LEI, which is why lei finds
    // nothing.
    void searchIsAnExactSubstringOfTheBuyerName()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        RecordsFixture f;
        f.addDeclaration(u"li lei"_s, sampleVin(1));
        f.addDeclaration(u"王五"_s, sampleVin(2));
        f.addDeclaration(u"王小五"_s, sampleVin(3));
        f.form.records().NewDeclaration();
        f.prompt.clear();
        f.form.records().queryBox().setText(typed);
        f.form.records().LoadSelectedRecord();
        if (found.isEmpty()) {
            QCOMPARE(f.prompt.texts(), QStringList{u"没有找到包含此信息的记录！"_s});
            QVERIFY(f.owners.shown.isEmpty());
        } else {
            QVERIFY(f.prompt.shown.isEmpty());
            QCOMPARE(f.owners.shown.size(), 1);
            QCOMPARE(lineTexts(f.owners.shown.first()), found);
        }
    }

    // Chooser lines join buyer and VIN with a tab, newest first. Two declarations of one buyer
    // therefore differ only by VIN and id.
    void twoDeclarationsOfOneBuyerAreToldApartByVin()
    {
        RecordsFixture f;
        const qint64 first = f.addDeclaration(u"王五"_s, sampleVin(1));
        const qint64 second = f.addDeclaration(u"王五"_s, sampleVin(2));
        QCOMPARE(names(f.form.records().queryBox().items()), QStringList({u"王五"_s, u"王五"_s}));
        f.form.records().NewDeclaration();
        f.form.records().queryBox().setText(u"王五"_s);
        f.owners.setNextChoice(first);
        f.form.records().LoadSelectedRecord();
        const QList<OwnerChooser::Line> lines = f.owners.shown.first();
        QCOMPARE(lineTexts(lines), QStringList({u"王五\t"_s + sampleVin(2), u"王五\t"_s + sampleVin(1)}));
        QCOMPARE(lines.at(0).id, second);
        QCOMPARE(lines.at(1).id, first);
        QCOMPARE(f.model().curRecId(), first);
        QCOMPARE(f.model().text(u"cjhm"_s), sampleVin(1));
    }

    // Picking a box item loads that id directly, without the chooser, and every field takes the
    // stored value. nsrdz was set only after the first save, so it returns empty, and the typed
    // fphm gives way to the stored one.
    void selectedItemIsShownWithoutASearch()
    {
        RecordsFixture f;
        const qint64 first = f.addDeclaration(u"王五"_s, sampleVin(1));
        f.model().setText(u"nsrdz"_s, u"上海"_s);
        const qint64 second = f.addDeclaration(u"赵六"_s, sampleVin(2));
        f.form.records().NewDeclaration();
        f.model().setText(u"fphm"_s, u"typed but not stored"_s);
        QueryBox& box = f.form.records().queryBox();
        box.setCurrentIndex(1);
        QCOMPARE(box.text(), u"王五"_s);
        f.form.records().LoadSelectedRecord();
        QVERIFY(f.owners.shown.isEmpty());
        QCOMPARE(f.model().curRecId(), first);
        QCOMPARE(f.model().text(u"ghdw"_s), u"王五"_s);
        QCOMPARE(f.model().text(u"fphm"_s), u"00012345"_s);
        QCOMPARE(f.model().text(u"nsrdz"_s), QString());
        QCOMPARE(f.model().invoiceDate(), QDate(2007, 4, 30));

        // QueryRecord likewise loads a picked item directly.
        box.setCurrentIndex(0);
        f.form.records().QueryRecord();
        QCOMPARE(f.model().curRecId(), second);
        QCOMPARE(f.model().text(u"ghdw"_s), u"赵六"_s);
    }

    void closingTheSelectionWithoutAChoice_data()
    {
        QTest::addColumn<bool>("fromStored");
        QTest::newRow("on a stored declaration") << true;
        QTest::newRow("on a new declaration") << false;
    }

    // With no choice scripted, the chooser returns nothing after the discard question. A stored
    // declaration is then read again. A new one is emptied instead, except that zzssl and the
    // invoice date stay as typed and nsrsbh is filled again from the dealer row.
    void closingTheSelectionWithoutAChoice()
    {
        QFETCH(bool, fromStored);
        RecordsFixture f;
        f.addDeclaration(u"赵六"_s, sampleVin(2));
        const qint64 id = f.addDeclaration(u"王五"_s, sampleVin(1));
        if (!fromStored)
            f.form.records().NewDeclaration();
        f.model().setText(u"fphm"_s, u"99999999"_s);
        f.model().selectListText(u"zzssl"_s, u"6%"_s);
        f.model().setInvoiceDate(QDate(2007, 3, 3));
        f.prompt.clear();
        f.form.records().queryBox().setText(u"赵"_s);
        f.form.records().LoadSelectedRecord();

        QCOMPARE(f.owners.shown.size(), 1);
        // The clerk let the edits go (the mock answers Yes).
        QCOMPARE(f.prompt.texts(), QStringList{StoredDeclarations::discardQuestion()});
        QCOMPARE(f.model().curRecId(), fromStored ? id : qint64(0));
        if (fromStored) {
            // The declaration shown before is read again.
            QCOMPARE(f.model().text(u"ghdw"_s), u"王五"_s);
            QCOMPARE(f.model().text(u"fphm"_s), u"00012345"_s);
            QCOMPARE(f.model().listText(u"zzssl"_s), u"17%"_s);
            QCOMPARE(f.model().invoiceDate(), QDate(2007, 4, 30));
        } else {
            QCOMPARE(f.model().text(u"ghdw"_s), QString());
            QCOMPARE(f.model().text(u"fphm"_s), QString());
            QCOMPARE(f.model().listText(u"zzssl"_s), u"6%"_s);
            QCOMPARE(f.model().invoiceDate(), QDate(2007, 3, 3));
            QCOMPARE(f.model().text(u"nsrsbh"_s), sampleDealerRow().value(u"TaxerNo"_s));
        }
    }

    // Four commands, each tried with a text, list and date edit answered No, plus a text edit
    // answered Yes. Every command is thus checked both ways, and each kind of edit must count.
    void editedFormAsksBeforeItIsReplaced_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("answer");
        for (const QString& command :
             {u"clear"_s, u"recent list search"_s, u"recent list item"_s, u"query button"_s}) {
            QTest::addRow("%s, text, kept", qPrintable(command)) << command << u"text"_s << false;
            QTest::addRow("%s, list, kept", qPrintable(command)) << command << u"list"_s << false;
            QTest::addRow("%s, date, kept", qPrintable(command)) << command << u"date"_s << false;
            QTest::addRow("%s, text, let go", qPrintable(command)) << command << u"text"_s << true;
        }
    }

    // A command that empties or replaces the form asks first when the clerk
    // has typed something since the declaration was shown or saved; No keeps
    // every field as typed and the form tied to its row.
    void editedFormAsksBeforeItIsReplaced()
    {
        QFETCH(QString, command);
        QFETCH(QString, edit);
        QFETCH(bool, answer);
        RecordsFixture f;
        const qint64 other = f.addDeclaration(u"赵六"_s, sampleVin(2));
        const qint64 shown = f.addDeclaration(u"王五"_s, sampleVin(1));
        // Right after add, the form counts as unedited.
        QVERIFY(!f.model().isEdited());
        if (edit == u"text"_s)
            f.model().setText(u"fphm"_s, u"99999999"_s);
        else if (edit == u"list"_s)
            f.model().selectListText(u"zzssl"_s, u"6%"_s);
        else
            f.model().setInvoiceDate(QDate(2007, 3, 3));
        QVERIFY(f.model().isEdited());
        // The payload built now must come back unchanged after a No.
        const QString payload = f.form.BuildEncodeFromForm();
        f.prompt.clear();
        f.prompt.setNextAnswers({answer});
        f.owners.setNextChoice(other);

        StoredDeclarations& records = f.form.records();
        if (command == u"clear"_s) {
            records.NewDeclaration();
        } else if (command == u"recent list item"_s) {
            records.queryBox().setCurrentIndex(records.queryBox().items().indexOfId(other));
            records.LoadSelectedRecord();
        } else {
            records.queryBox().setText(u"赵"_s);
            if (command == u"query button"_s)
                records.QueryRecord();
            else
                records.LoadSelectedRecord();
        }

        // value(0) gives an empty string when nothing was shown, letting QCOMPARE report the
        // failure instead of an assert.
        QCOMPARE(f.prompt.texts().value(0), u"当前申报信息尚未保存，是否放弃所做的修改？"_s);
        QCOMPARE(f.prompt.shown.first().title, u"系统提示"_s);
        QVERIFY(f.prompt.shown.first().cautious);
        if (!answer) {
            QCOMPARE(f.prompt.shown.size(), 1);
            QCOMPARE(f.form.BuildEncodeFromForm(), payload);
            QCOMPARE(f.model().curRecId(), shown);
            QVERIFY(f.model().isEdited());
            QVERIFY(f.owners.shown.isEmpty());
            // The box names no declaration the form does not show.
            QCOMPARE(records.queryBox().currentIndex(), -1);
            return;
        }
        QVERIFY(!f.model().isEdited());
        // Yes empties the form for clear and shows the chosen row for every other command.
        QCOMPARE(f.model().curRecId(), command == u"clear"_s ? qint64(0) : other);
        QCOMPARE(f.model().text(u"ghdw"_s), command == u"clear"_s ? QString() : u"赵六"_s);
    }

    void unchangedFormIsReplacedWithoutAQuestion_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("just saved") << u"save"_s;
        QTest::newRow("just modified") << u"modify"_s;
        QTest::newRow("just shown") << u"show"_s;
        QTest::newRow("just emptied") << u"clear"_s;
        QTest::newRow("typed and typed back") << u"undo"_s;
    }

    // isEdited must be false just after a save, a modify, a show or a clear, and after fphm is
    // typed and then typed back. In each case the form is replaced without a question.
    void unchangedFormIsReplacedWithoutAQuestion()
    {
        QFETCH(QString, before);
        RecordsFixture f;
        const qint64 other = f.addDeclaration(u"赵六"_s, sampleVin(2));
        const qint64 id = f.addDeclaration(u"王五"_s, sampleVin(1));
        if (before == u"modify"_s) {
            f.model().setText(u"jshj"_s, u"148000"_s);
            f.form.records().ModifyDeclaration();
        } else if (before == u"show"_s) {
            QVERIFY(f.form.records().ShowRecord(id));
        } else if (before == u"clear"_s) {
            f.form.records().NewDeclaration();
        } else if (before == u"undo"_s) {
            const QString was = f.model().text(u"fphm"_s);
            f.model().setText(u"fphm"_s, u"1"_s);
            f.model().setText(u"fphm"_s, was);
        }
        f.prompt.clear();
        f.owners.setNextChoice(other);
        f.form.records().queryBox().setText(u"赵"_s);
        f.form.records().LoadSelectedRecord();
        QVERIFY2(f.prompt.shown.isEmpty(), qPrintable(f.prompt.texts().join(u'|')));
        QCOMPARE(f.model().curRecId(), other);
    }

    void vanishedRow_data()
    {
        QTest::addColumn<bool>("throughRecentList");
        QTest::newRow("recent list empties the text fields") << true;
        QTest::newRow("query button leaves the window") << false;
    }

    // The recent list still holds a row deleted from the store. Both paths ask to discard the
    // filled form and then tie the form to the missing id, but only LoadSelectedRecord empties the
    // text fields.
    void vanishedRow()
    {
        QFETCH(bool, throughRecentList);
        RecordsFixture f;
        const qint64 id = f.addDeclaration(u"王五"_s, sampleVin(1));
        f.form.records().NewDeclaration();
        fillValidDeclaration(f.model());
        f.model().setText(u"ghdw"_s, u"李四"_s);
        QVERIFY(f.business.DeleteRec(u"TaxValues"_s, u"ID"_s, QString::number(id)).isEmpty());
        f.prompt.clear();
        f.form.records().queryBox().setCurrentIndex(0);
        if (throughRecentList)
            f.form.records().LoadSelectedRecord();
        else
            f.form.records().QueryRecord();
        QCOMPARE(f.prompt.texts(), QStringList{StoredDeclarations::discardQuestion()});
        QCOMPARE(f.model().curRecId(), id);
        QCOMPARE(f.model().text(u"ghdw"_s), throughRecentList ? QString() : u"李四"_s);
    }

    // ShowRecord returns false without a prompt for a missing id and empties the fields. For a
    // payload it cannot decode it returns false and shows the read-error message.
    void showRecordByItsId()
    {
        RecordsFixture f;
        const qint64 id = f.addDeclaration(u"王五"_s, sampleVin(1));
        const qint64 broken = f.storeRow(u"x\ny"_s);
        f.form.records().NewDeclaration();
        f.prompt.clear();
        QVERIFY(f.form.records().ShowRecord(id));
        QCOMPARE(f.model().curRecId(), id);
        QCOMPARE(f.model().text(u"cjhm"_s), sampleVin(1));
        QVERIFY(!f.form.records().ShowRecord(id + 100));
        QVERIFY(f.prompt.shown.isEmpty());
        QCOMPARE(f.model().text(u"cjhm"_s), QString());
        QVERIFY(!f.form.records().ShowRecord(broken));
        QCOMPARE(f.prompt.texts(), QStringList{u"错误的源数据信息,系统无法读取！"_s});
    }

    void undecodablePayload_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::newRow("two values") << u"x\ny"_s;
        QTest::newRow("thirty values") << QString(u"x"_s + QString(u"\nx"_s).repeated(29));
    }

    // QueryRecord on an undecodable row asks to discard, then leaves the form as typed and still
    // edited. LoadSelectedRecord asks, warns, empties the fields and keeps the failed row's id as
    // curRecId.
    void undecodablePayload()
    {
        QFETCH(QString, payload);
        RecordsFixture f;
        const qint64 id = f.storeRow(payload);
        f.form.records().RefreshLists();
        QCOMPARE(f.form.records().queryBox().items().id(0), id);
        f.model().setText(u"ghdw"_s, u"李四"_s);
        f.prompt.clear();

        f.form.records().queryBox().setCurrentIndex(0);
        f.form.records().QueryRecord();
        QCOMPARE(f.prompt.texts(), QStringList{StoredDeclarations::discardQuestion()});
        QCOMPARE(f.model().text(u"ghdw"_s), u"李四"_s);
        QCOMPARE(f.model().listText(u"zzssl"_s), u"17%"_s);
        QVERIFY(f.model().isEdited());

        f.prompt.clear();
        f.form.records().queryBox().setCurrentIndex(0);
        f.form.records().LoadSelectedRecord();
        QCOMPARE(f.prompt.texts(),
                 QStringList({StoredDeclarations::discardQuestion(), u"错误的源数据信息,系统无法读取！"_s}));
        QCOMPARE(f.prompt.shown.last().icon, Icon::Warning);
        QCOMPARE(f.model().text(u"ghdw"_s), QString());
        QCOMPARE(f.model().curRecId(), id);
    }

    // reloadIfStoreChanged returns true only after another connection has written since the last
    // read, and reloads both lists when it does. This form's own saves reload at once, so the next
    // check finds nothing new.
    void listsFollowChangesOfOtherPrograms()
    {
        RecordsFixture f;
        StoredDeclarations& records = f.form.records();
        QVERIFY(records.queryBox().items().isEmpty());
        // Nothing changed since opening: nothing is read again.
        QVERIFY(!records.reloadIfStoreChanged());

        // Another program's connection stores a declaration, then changes it.
        DBClass other(f.dir.filePath(u"BizData.dbf"_s));
        FieldTable row;
        row.append(u"TaxValues"_s, f.form.BuildEncodeFromForm());
        row.append(u"FillDate"_s, u"2007-01-01"_s);
        row.append(u"EID"_s, u"1"_s);
        row.appendSpare();
        qint64 id = 0;
        QCOMPARE(other.InsertRecRID(u"TaxValues"_s, row, u"ID"_s, id), QString());
        QVERIFY(records.reloadIfStoreChanged());
        QCOMPARE(records.queryBox().items().count(), 1);
        QCOMPARE(records.allDeclarations().id(0), id);
        // A second check with no write in between must return false.
        QVERIFY(!records.reloadIfStoreChanged());

        f.model().setText(u"ghdw"_s, u"赵六"_s);
        FieldTable changed;
        changed.append(u"TaxValues"_s, f.form.BuildEncodeFromForm());
        QCOMPARE(other.UpdateRec(u"TaxValues"_s, changed, u"ID"_s, QString::number(id)), QString());
        QVERIFY(records.reloadIfStoreChanged());
        QCOMPARE(records.queryBox().items().text(0), u"赵六"_s);

        // This form's own save reloads at once; the check then finds nothing new.
        f.addDeclaration(u"孙七"_s, sampleVin(7));
        QCOMPARE(records.allDeclarations().count(), 2);
        QVERIFY(!records.reloadIfStoreChanged());
    }

    void ownWritesKeepTheFullListAsStored_data()
    {
        QTest::addColumn<bool>("otherProgramWrites");
        QTest::newRow("this window alone") << false;
        QTest::newRow("another program stores in between") << true;
    }

    // The form's own add, modify and delete keep its held full list in step with the store. check
    // compares the held list, id by id and VIN by VIN, against a fresh LoadAllList. When another
    // program stores between the commands, its rows must appear as well, newest first.
    void ownWritesKeepTheFullListAsStored()
    {
        QFETCH(bool, otherProgramWrites);
        RecordsFixture f;
        StoredDeclarations& records = f.form.records();
        DBClass other(f.dir.filePath(u"BizData.dbf"_s));
        auto otherStores = [&](const QString& buyer) {
            if (!otherProgramWrites)
                return;
            f.model().setText(u"ghdw"_s, buyer);
            FieldTable row;
            row.append(u"TaxValues"_s, f.form.BuildEncodeFromForm());
            row.append(u"FillDate"_s, u"2007-01-01"_s);
            row.append(u"EID"_s, u"1"_s);
            row.appendSpare();
            qint64 id = 0;
            QCOMPARE(other.InsertRecRID(u"TaxValues"_s, row, u"ID"_s, id), QString());
        };
        // The list as this window holds it against the list read afresh.
        auto check = [&](const QStringList& expected) {
            const DeclarationList& held = records.allDeclarations();
            QCOMPARE(names(held), expected);
            QList<qint64> ids;
            QStringList vins;
            for (int i = 0; i < held.count(); ++i) {
                ids.append(held.id(i));
                vins.append(held.copy(i));
            }
            // LoadAllList replaces the held list, so ids and VINs are copied out beforehand.
            QVERIFY(records.LoadAllList());
            QCOMPARE(names(records.allDeclarations()), expected);
            for (int i = 0; i < held.count(); ++i) {
                QCOMPARE(records.allDeclarations().id(i), ids.at(i));
                QCOMPARE(records.allDeclarations().copy(i), vins.at(i));
            }
            QCOMPARE(records.queryBox().items().text(0), expected.first());
        };

        f.addDeclaration(u"甲"_s, sampleVin(1));
        QCOMPARE(names(records.allDeclarations()), QStringList{u"甲"_s});
        otherStores(u"乙"_s);
        f.addDeclaration(u"丙"_s, sampleVin(3));
        const QStringList afterAdd =
            otherProgramWrites ? QStringList{u"丙"_s, u"乙"_s, u"甲"_s} : QStringList{u"丙"_s, u"甲"_s};
        check(afterAdd);

        otherStores(u"丁"_s);
        f.model().setText(u"ghdw"_s, u"丙改"_s);
        records.ModifyDeclaration();
        QCOMPARE(f.prompt.lastText(), u"修改成功！"_s);
        QStringList afterModify = afterAdd;
        // The modified row keeps its place in the list.
        afterModify[0] = u"丙改"_s;
        if (otherProgramWrites)
            afterModify.prepend(u"丁"_s);
        check(afterModify);

        otherStores(u"戊"_s);
        // Deletes the current declaration, the one renamed above.
        records.DeleteDeclaration();
        QStringList afterDelete = afterModify;
        afterDelete.removeOne(u"丙改"_s);
        if (otherProgramWrites)
            afterDelete.prepend(u"戊"_s);
        check(afterDelete);
    }

    // The lists hold only dealer 1's rows whose payload has a line feed. A short payload still
    // lists its fourth value as buyer and an empty VIN, while rows of dealer 2, rows without a
    // line feed and empty rows are left out.
    void listsShowTheDealersOwnDeclarationsWithALineFeed()
    {
        RecordsFixture f;
        const QString full = f.form.BuildEncodeFromForm();
        const qint64 own = f.storeRow(full);
        f.storeRow(full, 2);
        const qint64 shortOne = f.storeRow(u"A\nB\nC\n李四\nE"_s);
        f.storeRow(u"no line feed at all"_s);
        f.storeRow(QString());
        f.form.records().RefreshLists();
        for (const DeclarationList* list :
             {&f.form.records().queryBox().items(), &f.form.records().allDeclarations()}) {
            QCOMPARE(list->count(), 2);
            QCOMPARE(list->id(0), shortOne);
            QCOMPARE(list->text(0), u"李四"_s);
            QCOMPARE(list->copy(0), QString());
            QCOMPARE(list->id(1), own);
            QCOMPARE(list->text(1), u"王五"_s);
            QCOMPARE(list->copy(1), u"LSVAU033612345678"_s);
        }
    }

    // The reads the lists, the command line's list and show, and the record
    // commands share, over rows of two dealers as imports or earlier
    // versions may have left them.
    void listReadsTheRowsAsked_data()
    {
        QTest::addColumn<qint64>("dealer"); // 0: every dealer
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("withDealerAndDate");
        QTest::addColumn<QList<int>>("rows"); // indices into the stored rows, newest first
        QTest::newRow("every dealer's rows") << qint64(0) << 0 << true << QList<int>{3, 2, 1, 0};
        QTest::newRow("one dealer's rows") << qint64(2) << 0 << true << QList<int>{2, 1};
        QTest::newRow("the newest of one dealer") << qint64(1) << 1 << false << QList<int>{3};
        QTest::newRow("a dealer without rows") << qint64(9) << 0 << true << QList<int>{};
    }

    // readList takes an optional dealer, where none means every dealer, a limit, where 0 means no
    // limit, and whether to fill dealer and fillDate. Rows come newest first, and a payload
    // without a line feed is read with isDeclaration false.
    void listReadsTheRowsAsked()
    {
        QFETCH(qint64, dealer);
        QFETCH(int, limit);
        QFETCH(bool, withDealerAndDate);
        QFETCH(QList<int>, rows);
        RecordsFixture f;
        struct Stored
        {
            QString buyer;
            QString vin;
            bool isDeclaration;
            QString dealer;
        };
        const QList<Stored> stored = {
            {u"王五"_s, u"LSVAU033612345678"_s, true, u"1"_s},
            {u"李四"_s, QString(), true, u"2"_s},
            {QString(), QString(), false, u"2"_s},
            // A NUL hides nothing that follows it.
            {u"张"_s + QChar(0) + u"三"_s, u"VIN"_s + QChar(0) + u"TAIL"_s, true, u"1"_s}};
        QList<qint64> ids;
        ids.append(f.storeRow(f.form.BuildEncodeFromForm()));
        ids.append(f.storeRow(u"A\nB\nC\n李四\nE"_s, 2));
        ids.append(f.storeRow(u"no line feed at all"_s, 2));
        // The payload is built in SQL with char(0), so the stored text really holds NUL characters
        // inside the buyer and VIN; both must come back whole.
        QCOMPARE(
            f.business.ExecNoQuery(
                u"Insert Into TaxValues (TaxValues, FillDate, EID) Values ('1' || char(10) || '2' || "
                "char(10) || '3' || char(10) || ? || char(0) || ? || char(10) || '5' || char(10) || '6' || "
                "char(10) || '7' || char(10) || '8' || char(10) || '9' || char(10) || '10' || char(10) || "
                "'VIN' || char(0) || 'TAIL' || char(10) || '12', '2007-05-01', 1)"_s,
                {u"张"_s, u"三"_s}),
            QString());
        // This insert reports no id, so the newest id is read back instead.
        ids.append(f.business.SelectRec(u"Select max(ID) From TaxValues"_s)->value(0).toLongLong());

        QList<StoredDeclarations::ListedRow> read;
        QVERIFY(StoredDeclarations::readList(
            f.business, {dealer ? std::optional(dealer) : std::nullopt, limit, withDealerAndDate},
            [&read](const StoredDeclarations::ListedRow& row) { read.append(row); }));
        QCOMPARE(read.size(), rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            const Stored& expected = stored.at(rows.at(i));
            const StoredDeclarations::ListedRow& row = read.at(i);
            QCOMPARE(row.id, ids.at(rows.at(i)));
            QCOMPARE(row.buyer, expected.buyer);
            QCOMPARE(row.vin, expected.vin);
            QCOMPARE(row.isDeclaration, expected.isDeclaration);
            QCOMPARE(row.dealer, withDealerAndDate ? expected.dealer : QString());
            QCOMPARE(row.fillDate.isEmpty(), !withDealerAndDate);
        }
    }

    // readRow returns Missing for an id not in the table and Failed once the table is renamed
    // away, leaving error text in GetErrInfo. After the rename, readList also returns false
    // without calling its callback.
    void rowReadTellsMissingFromFailed()
    {
        RecordsFixture f;
        const qint64 id = f.storeRow(u"a\nb"_s, 7);
        StoredDeclarations::StoredRow row;
        QCOMPARE(StoredDeclarations::readRow(f.business, id, &row), StoredDeclarations::RowRead::Found);
        QCOMPARE(row.dealerId, qint64(7));
        QCOMPARE(row.payload, u"a\nb"_s);
        QCOMPARE(StoredDeclarations::readRow(f.business, id + 1, &row), StoredDeclarations::RowRead::Missing);
        QCOMPARE(f.business.ExecNoQuery(u"Alter Table TaxValues Rename To Gone"_s), QString());
        QCOMPARE(StoredDeclarations::readRow(f.business, id, &row), StoredDeclarations::RowRead::Failed);
        QVERIFY(!f.business.GetErrInfo().isEmpty());
        QVERIFY(!StoredDeclarations::readList(
            f.business, {}, [](const StoredDeclarations::ListedRow&) { QFAIL("no row can be read"); }));
    }

    void listValuesMatchTheCodec_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::newRow("empty") << QString();
        QTest::newRow("one value") << u"abc"_s;
        QTest::newRow("three values") << u"a\nb\nc"_s;
        QTest::newRow("empty values") << u"\n\n\n\n\n\n\n\n\n\n\n"_s;
        QTest::newRow("ends in a line feed") << u"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n"_s;
        QTest::newRow("full payload") << u"20070501\n\n\n王五\n\n\n\n\n\n\nLSVAU033612345678\n150000.00"_s +
                                             QString(u"\n"_s).repeated(17);
    }

    // payloadValue reads the UTF-8 bytes directly. At each position, including 0 and positions
    // past the last value, it must agree with GetValueByEncode on the text.
    void listValuesMatchTheCodec()
    {
        QFETCH(QString, payload);
        CommonClass common;
        for (int position : {0, 1, 4, 11, 29, 30})
            QCOMPARE(StoredDeclarations::payloadValue(payload.toUtf8(), position),
                     common.GetValueByEncode(position, payload));
    }

    // NewDeclaration deselects the box item and empties the box text. Typing into the box
    // afterwards drops the selection again, so currentId falls to 0.
    void clearingTheFormLeavesNoItemSelected()
    {
        RecordsFixture f;
        f.addDeclaration(u"王五"_s, sampleVin(1));
        QueryBox& box = f.form.records().queryBox();
        box.setCurrentIndex(0);
        f.form.records().NewDeclaration();
        QCOMPARE(box.currentIndex(), -1);
        QCOMPARE(box.text(), QString());
        QCOMPARE(f.model().curRecId(), qint64(0));
        box.setCurrentIndex(0);
        box.setText(u"王"_s);
        QCOMPARE(box.currentIndex(), -1);
        QCOMPARE(box.currentId(), qint64(0));
    }
};

// Runs without a QApplication; these tests use no widgets.
QTEST_GUILESS_MAIN(TestStoredDeclarations)
#include "tst_storeddeclarations.moc"
