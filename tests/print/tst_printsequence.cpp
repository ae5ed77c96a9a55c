// The print button, the two print choices and the two flags that govern
// them, driven without the window.
#include "platform/IniSettingsStore.h"
#include "print/BothSidesSetting.h"
#include "print/CjkFonts.h"
#include "print/PrintSequence.h"
#include "print/SymbolScanner.h"
#include "tests/print/PdfRaster.h"
#include "tests/print/PrintFixture.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The prompt text expected whenever the check fails; in these tests that is caused by emptying the
// "ghdw" field.
const QString kCheckFailed = u"黄色背景为必填项！"_s;

// A print desk with the sequence on top.
struct SequenceDesk : PrintDesk
{
    // As a member initializer it runs after the PrintDesk base has been constructed, so the form,
    // prompt, business, printer and presenter it is given already exist.
    PrintSequence sequence{form.model(), prompt, form.records(), business, printer, presenter};

    // Stores the window's payload as a saved declaration would be.
    void storeWindowPayload()
    {
        // ExecNoQuery returns an empty string on success and error text otherwise; the form's
        // encoding is bound as a parameter and stored with EID 1.
        QCOMPARE(business.ExecNoQuery(u"Insert Into TaxValues (TaxValues, EID) Values (?, ?)"_s,
                                      {form.BuildEncodeFromForm(), 1}),
                 QString());
    }
};

} // namespace

class TestPrintSequence : public QObject
{
    Q_OBJECT

private slots:
    // Unlike the preview tests, the result is not checked, so a missing font does not stop the
    // suite.
    void initTestCase() { CjkFonts::install(); }
    // init runs before every test and every data row, so each starts from a freshly created store;
    // an empty string means it was created.
    void init() { QCOMPARE(TestBackend::freshStore(), QString()); }

    // Each row gives the starting flags, whether the payload is stored and whether the check
    // passes, then one event and the prompt's answer, and finally the expected reports, messages
    // in order, and both flags afterwards.
    void stateTable_data()
    {
        QTest::addColumn<bool>("canPrintFront");
        QTest::addColumn<bool>("choicesShown");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("checkPasses");
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("shownReports");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("canPrintFrontAfter");
        QTest::addColumn<bool>("choicesShownAfter");

        // Reports are recorded as "how caption": the instructions (back) go straight to printing,
        // while the declaration (front) opens a preview.
        const QString back = u"print VardeckV2.0-填表说明"_s;
        const QString front = u"preview VardeckV2.0-打印申报表"_s;
        const QString ask = PrintSequence::askInstructionsText();
        const QString turnOver = PrintSequence::instructionsMessage();
        const QString saveFirst = PrintSequence::saveFirstText();

        QTest::newRow("disPrint hides the choices, the front keeps its permission")
            << true << true << true << true << u"hide"_s << true << QStringList{} << QStringList{} << true
            << false;
        QTest::newRow("the front's choice without permission does nothing")
            << false << true << true << true << u"front"_s << true << QStringList{} << QStringList{} << false
            << true;
        QTest::newRow("the front's choice prints the front, then both flags fall")
            << true << true << true << true << u"front"_s << true << QStringList{front} << QStringList{}
            << false << false;
        QTest::newRow("the front's choice with a failing check leaves everything")
            << true << true << true << false << u"front"_s << true << QStringList{}
            << QStringList{kCheckFailed} << true << true;
        // The instructions' choice needs neither the front's permission nor a stored payload:
        // back, the turn-over message, then the front.
        QTest::newRow("the instructions' choice prints the back, tells, then the front")
            << false << true << false << true << u"instructions"_s << true << QStringList{back, front}
            << QStringList{turnOver} << false << false;
        // A check that fails after the back was printed sets the front's permission and keeps the
        // choices, so the front can be printed once corrected.
        QTest::newRow("the instructions' choice with a failing check: the front stays printable")
            << false << true << false << false << u"instructions"_s << true << QStringList{back}
            << QStringList{turnOver, kCheckFailed} << true << true;
        // With nothing stored, the button warns and then toggles the choices, as this row and the
        // next show in both directions.
        QTest::newRow("print button, unsaved: warns, then shows the choices")
            << false << false << false << true << u"printButton"_s << true << QStringList{}
            << QStringList{saveFirst} << false << true;
        QTest::newRow("print button, unsaved, choices shown: warns, then hides them")
            << false << true << false << true << u"printButton"_s << true << QStringList{}
            << QStringList{saveFirst} << false << false;
        QTest::newRow("print button, No: the front only, choices hidden")
            << false << false << true << true << u"printButton"_s << false << QStringList{front}
            << QStringList{ask} << false << false;
        QTest::newRow("print button, Yes: back, then front, choices hidden")
            << false << false << true << true << u"printButton"_s << true << QStringList{back, front}
            << QStringList{ask, turnOver} << false << false;
        QTest::newRow("print button, Yes, failing check: the front stays printable")
            << false << false << true << false << u"printButton"_s << true << QStringList{back}
            << QStringList{ask, turnOver, kCheckFailed} << true << true;
        // Unlike the Yes case above, after No the front's permission stays down even though the
        // choices stay shown.
        QTest::newRow("print button, No, failing check: the front is not left printable")
            << false << false << true << false << u"printButton"_s << false << QStringList{}
            << QStringList{ask, kCheckFailed} << false << true;
    }
    void stateTable()
    {
        QFETCH(bool, canPrintFront);
        QFETCH(bool, choicesShown);
        QFETCH(bool, stored);
        QFETCH(bool, checkPasses);
        QFETCH(QString, event);
        QFETCH(bool, answer);
        QFETCH(QStringList, shownReports);
        QFETCH(QStringList, messages);
        QFETCH(bool, canPrintFrontAfter);
        QFETCH(bool, choicesShownAfter);

        SequenceDesk desk;
        desk.form.Open();
        // A freshly opened form has both flags down, so the starting state below comes only from
        // this row.
        QVERIFY(!desk.model().canPrintFront() && !desk.model().printChoicesShown());
        fillValidDeclaration(desk.model());
        if (!checkPasses)
            desk.model().setText(u"ghdw"_s, QString());
        if (stored)
            desk.storeWindowPayload();
        // The starting flags are set directly; togglePrintChoices turns the choices from hidden to
        // shown.
        desk.model().setCanPrintFront(canPrintFront);
        if (choicesShown)
            desk.sequence.togglePrintChoices();
        // The single queued answer goes to the first question; rows that ask nothing leave it
        // unused.
        desk.prompt.setNextAnswers({answer});

        // Any event other than the three names is the print button.
        if (event == u"hide"_s)
            desk.form.disPrint();
        else if (event == u"front"_s)
            desk.sequence.printFront();
        else if (event == u"instructions"_s)
            desk.sequence.printInstructions();
        else
            desk.sequence.onPrintClicked();

        QStringList reports;
        for (const RecordingPresenter::Shown& s : desk.presenter.shown)
            reports.append(s.how + u' ' + s.caption);
        QCOMPARE(reports, shownReports);
        QCOMPARE(desk.prompt.texts(), messages);
        QCOMPARE(desk.model().canPrintFront(), canPrintFrontAfter);
        QCOMPARE(desk.model().printChoicesShown(), choicesShownAfter);
    }

    void messagesCarryTheirIconsAndComeInOrder()
    {
        SequenceDesk desk;
        desk.form.Open();
        fillValidDeclaration(desk.model());
        desk.storeWindowPayload();
        desk.prompt.setNextAnswers({true});
        // Stored and answered Yes: the question comes first, then the turn-over message once the
        // back has gone out.
        desk.sequence.onPrintClicked();

        QCOMPARE(desk.prompt.shown.size(), 2);
        QCOMPARE(desk.prompt.shown[0].icon, UserPrompt::Icon::Question);
        QCOMPARE(desk.prompt.shown[1].icon, UserPrompt::Icon::Information);
        for (const MockUserPrompt::Shown& s : desk.prompt.shown)
            QCOMPARE(s.title, u"系统提示"_s);
        // The turn-the-paper message after the back was sent, before the front.
        QCOMPARE(desk.presenter.shown[0].messagesBefore, 1);
        // messagesBefore counts the prompts shown before each report: the back after the question
        // (1), the front after the turn-over message (2).
        QCOMPARE(desk.presenter.shown[1].messagesBefore, 2);

        const QStringList lines = PrintSequence::instructionsMessage().split(u"\r\n"_s);
        QCOMPARE(lines.size(), 6);
        QVERIFY(lines[1].isEmpty() && lines[3].isEmpty());
        QVERIFY(lines[2].startsWith(u"【提  示】："_s));
        QVERIFY(lines[4].startsWith(u"【注  意】："_s));
        QVERIFY(lines[5].startsWith(QString(12, u' ') + u"如背面"_s));
    }

    void secondPrintButtonClickHidesTheChoicesBeforeAsking()
    {
        SequenceDesk desk;
        desk.form.Open();
        fillValidDeclaration(desk.model());
        desk.storeWindowPayload();
        // Shown by a first click while the declaration was not yet stored.
        desk.sequence.togglePrintChoices();
        QVERIFY(desk.model().printChoicesShown());

        // -1 means the choices have not been hidden yet; the slot stores the prompt count at the
        // first state change that finds them hidden.
        qsizetype questionsWhenHidden = -1;
        connect(&desk.model(), &DeclarationModel::printStateChanged, this, [&] {
            if (!desk.model().printChoicesShown() && questionsWhenHidden < 0)
                questionsWhenHidden = desk.prompt.shown.size();
        });
        // Earlier prompts are cleared so a count of 0 means the choices were hidden before any
        // question was asked.
        desk.prompt.clear();
        desk.prompt.setNextAnswers({false});
        desk.sequence.onPrintClicked();
        QCOMPARE(questionsWhenHidden, 0);
        QCOMPARE(desk.prompt.texts(), QStringList{PrintSequence::askInstructionsText()});
    }

    // A print that was cancelled is not reported as done: nothing is said,
    // nothing further is printed, and what may be printed stays printable.
    void cancelledPrintingSaysNothingAndStops_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("dialogAccepted");
        QTest::addColumn<bool>("previewPrinted");
        QTest::addColumn<QStringList>("hows");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("canPrintFrontAfter");
        QTest::addColumn<bool>("choicesShownAfter");

        const QString ask = PrintSequence::askInstructionsText();
        // The back's print dialog cancelled: the turn-over message, the front and any flag change
        // are all skipped.
        QTest::newRow("instructions' dialog cancelled")
            << u"instructions"_s << true << false << true << QStringList{u"print"_s} << QStringList{} << false
            << true;
        QTest::newRow("print button, Yes, instructions' dialog cancelled")
            << u"printButton"_s << true << false << true << QStringList{u"print"_s} << QStringList{ask}
            << false << true;
        // The front's preview closed unprinted: the front keeps its permission and the choices
        // stay shown.
        QTest::newRow("front's preview closed unprinted")
            << u"front"_s << true << true << false << QStringList{u"preview"_s} << QStringList{} << true
            << true;
        QTest::newRow("print button, Yes, front closed unprinted")
            << u"printButton"_s << true << true << false << QStringList{u"print"_s, u"preview"_s}
            << QStringList{ask, PrintSequence::instructionsMessage()} << true << true;
    }
    void cancelledPrintingSaysNothingAndStops()
    {
        QFETCH(QString, event);
        QFETCH(bool, answer);
        QFETCH(bool, dialogAccepted);
        QFETCH(bool, previewPrinted);
        QFETCH(QStringList, hows);
        QFETCH(QStringList, messages);
        QFETCH(bool, canPrintFrontAfter);
        QFETCH(bool, choicesShownAfter);

        SequenceDesk desk;
        desk.form.Open();
        fillValidDeclaration(desk.model());
        desk.storeWindowPayload();
        // printAccepted decides whether the presenter's print dialog counts as accepted, and
        // previewPrinted whether the preview ends in a print.
        desk.presenter.printAccepted = dialogAccepted;
        desk.presenter.previewPrinted = previewPrinted;
        desk.prompt.setNextAnswers({answer});
        if (event == u"printButton"_s) {
            desk.sequence.onPrintClicked();
        } else {
            // The choice events are sent with the choices shown, as a click on the button would
            // leave them.
            desk.sequence.togglePrintChoices();
            if (event == u"front"_s) {
                desk.model().setCanPrintFront(true);
                desk.sequence.printFront();
            } else {
                desk.sequence.printInstructions();
            }
        }
        QCOMPARE(desk.presenter.hows(), hows);
        QCOMPARE(desk.prompt.texts(), messages);
        QCOMPARE(desk.model().canPrintFront(), canPrintFrontAfter);
        QCOMPARE(desk.model().printChoicesShown(), choicesShownAfter);
    }

    // A printer that prints both sides: one job, the declaration on the
    // first side and the instructions on the second; otherwise two passes.
    void bothSidesInOneJob_data()
    {
        QTest::addColumn<bool>("bothSides");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QStringList>("hows");
        QTest::addColumn<QStringList>("messages");

        const QString both = PrintSequence::askBothSidesText();
        const QString ask = PrintSequence::askInstructionsText();
        QTest::newRow("two-sided printer, Yes: the front's preview prints both sides")
            << true << QList<bool>{true} << QStringList{u"preview both sides"_s} << QStringList{both};
        // The first answer refuses one two-sided job, the second asks for the instructions, so the
        // two passes follow.
        QTest::newRow("two-sided printer, No: the two passes")
            << true << QList<bool>{false, true} << QStringList{u"print"_s, u"preview"_s}
            << QStringList{both, ask, PrintSequence::instructionsMessage()};
        // With a one-sided printer, the two-sided question never appears among the messages.
        QTest::newRow("one-sided printer: not offered")
            << false << QList<bool>{true} << QStringList{u"print"_s, u"preview"_s}
            << QStringList{ask, PrintSequence::instructionsMessage()};
    }
    void bothSidesInOneJob()
    {
        QFETCH(bool, bothSides);
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, hows);
        QFETCH(QStringList, messages);

        SequenceDesk desk;
        desk.form.Open();
        fillValidDeclaration(desk.model());
        desk.storeWindowPayload();
        // bothSides tells the sequence whether the printer prints both sides.
        desk.presenter.bothSides = bothSides;
        // The answers queue is filled directly, one answer per question in the order they are
        // asked.
        desk.prompt.answers.clear();
        for (bool answer : answers)
            desk.prompt.answers.enqueue(answer);
        desk.sequence.onPrintClicked();
        QCOMPARE(desk.presenter.hows(), hows);
        QCOMPARE(desk.prompt.texts(), messages);
        // Every row ends with the front no longer printable.
        QVERIFY(!desk.model().canPrintFront());
        // Only the one-job row has a PDF whose pages can be checked.
        if (hows.first() != u"preview both sides"_s)
            return;
        QVERIFY(!desk.model().printChoicesShown());
        // The job's pages: the form with its symbol, then the instructions.
        const QString pdf = desk.presenter.shown.first().pdf;
        QCOMPARE(desk.presenter.shown.first().caption, u"VardeckV2.0-打印申报表"_s);
        QVERIFY(!rasterisePdfPage(pdf, 30, 2).isNull());
        // A second page but no third: the job holds exactly two pages.
        QVERIFY(rasterisePdfPage(pdf, 30, 3).isNull());
        SymbolScanner scanner;
        QCOMPARE(scanner.scanFile(pdf), SymbolScanner::Outcome::Declaration);
        // The symbol on the printed form decodes, joined by newlines, to the form's own encoding.
        QCOMPARE(scanner.values().join(u'\n'), desk.form.BuildEncodeFromForm());
    }

    // Saved, the window cleared, chosen again: what prints is what the store gave back.
    void declarationReadFromTheStorePrints()
    {
        SequenceDesk desk;
        desk.form.Open();
        fillValidDeclaration(desk.model());
        // The apostrophe in the name must survive saving to and reading back from the store.
        desk.model().setText(u"ghdw"_s, u"王五 O'Brien"_s);
        const QString saved = desk.form.BuildEncodeFromForm();
        // AddDeclaration saves the form and reports success with this message.
        desk.form.records().AddDeclaration();
        QCOMPARE(desk.prompt.lastText(), u"增加成功！"_s);
        const qint64 id = desk.model().curRecId();
        QVERIFY(id > 0);
        // NewDeclaration clears the window: the record id drops to 0 and the encoding no longer
        // matches.
        desk.form.records().NewDeclaration();
        QCOMPARE(desk.model().curRecId(), qint64(0));
        QVERIFY(desk.form.BuildEncodeFromForm() != saved);

        // ShowRecord loads the saved record back into the window.
        QVERIFY(desk.form.records().ShowRecord(id));
        desk.prompt.clear();
        desk.presenter.bothSides = true;
        desk.prompt.setNextAnswers({true});
        desk.sequence.onPrintClicked();
        QCOMPARE(desk.presenter.hows(), QStringList{u"preview both sides"_s});
        SymbolScanner scanner;
        QCOMPARE(scanner.scanFile(desk.presenter.shown.first().pdf), SymbolScanner::Outcome::Declaration);
        // The printed symbol carries the saved payload, so the round trip through the store kept
        // it intact.
        QCOMPARE(scanner.values().join(u'\n'), saved);
    }

    // The two-sided question is asked once; the answer is kept in the
    // settings and holds for the next print and the next start.
    void bothSidesAskedOnceAndKept_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("hows");
        QTest::newRow("Yes") << true << QStringList{u"preview both sides"_s};
        QTest::newRow("No") << false << QStringList{u"print"_s, u"preview"_s};
    }
    void bothSidesAskedOnceAndKept()
    {
        QFETCH(bool, answer);
        QFETCH(QStringList, hows);
        // The settings live in a temporary folder, so the answer is kept only across the two
        // starts below.
        QTemporaryDir settingsFolder;
        IniSettingsStore settings(settingsFolder.path(), nullptr);
        // Each start builds a new desk on the same settings store, standing in for a restart of
        // the program.
        for (int start = 0; start < 2; ++start) {
            SequenceDesk desk;
            desk.sequence.setSettings(&settings);
            desk.form.Open();
            fillValidDeclaration(desk.model());
            desk.storeWindowPayload();
            desk.presenter.bothSides = true;
            for (int print = 0; print < 2; ++print) {
                desk.prompt.clear();
                desk.presenter.shown.clear();
                // The choices are hidden before each print so every print begins from the same
                // state.
                desk.model().setPrintChoicesShown(false);
                // No: the instructions are asked for and printed first.
                if (start == 0 && print == 0)
                    desk.prompt.setNextAnswers({answer, true});
                else
                    desk.prompt.setNextAnswers({true});
                desk.sequence.onPrintClicked();
                QCOMPARE(desk.presenter.hows(), hows);
                const bool asked = desk.prompt.texts().contains(PrintSequence::askBothSidesText());
                // Only the very first print of the first start asks the two-sided question.
                QCOMPARE(asked, start == 0 && print == 0);
            }
        }
        // The answer is kept as "1" or "0" under the LocalMachine hive at the shown key.
        QCOMPARE(settings.getString(SettingsStore::Hive::LocalMachine, u"SOFTWARE\\Norvik"_s,
                                    BothSidesSetting::valueName()),
                 answer ? u"1"_s : u"0"_s);
        // Changed in the settings (as the print dialog's option does): no
        // question, the other way.
        BothSidesSetting(&settings).set(!answer);
        SequenceDesk desk;
        desk.sequence.setSettings(&settings);
        desk.form.Open();
        fillValidDeclaration(desk.model());
        desk.storeWindowPayload();
        desk.presenter.bothSides = true;
        desk.prompt.setNextAnswers({true});
        desk.sequence.onPrintClicked();
        QVERIFY(!desk.prompt.texts().contains(PrintSequence::askBothSidesText()));
        // The flipped answer is obeyed without a question: a kept Yes turned to No gives two
        // passes starting with "print".
        QCOMPARE(desk.presenter.hows().first(), answer ? u"print"_s : u"preview both sides"_s);
    }

    // Closed without printing: the front may still be printed, as after
    // the one-sided preview.
    void bothSidesPreviewClosedPrintsNothing()
    {
        SequenceDesk desk;
        desk.form.Open();
        fillValidDeclaration(desk.model());
        desk.storeWindowPayload();
        desk.presenter.bothSides = true;
        desk.presenter.previewPrinted = false;
        desk.prompt.setNextAnswers({true});
        desk.sequence.onPrintClicked();
        QCOMPARE(desk.presenter.hows(), QStringList{u"preview both sides"_s});
        // Closing the two-sided preview without printing leaves the choices shown, as closing the
        // one-sided preview does.
        QVERIFY(desk.model().printChoicesShown());
    }

    void bothSidesWithAFailingCheckPrintsNothing()
    {
        SequenceDesk desk;
        desk.form.Open();
        fillValidDeclaration(desk.model());
        // The field is emptied before storing, so the stored payload also fails the check.
        desk.model().setText(u"ghdw"_s, QString());
        desk.storeWindowPayload();
        desk.presenter.bothSides = true;
        desk.prompt.setNextAnswers({true});
        desk.sequence.onPrintClicked();
        QVERIFY(desk.presenter.shown.isEmpty());
        // The two-sided question is asked before the check runs; once the check fails, nothing is
        // sent to the presenter.
        QCOMPARE(desk.prompt.texts(), (QStringList{PrintSequence::askBothSidesText(), kCheckFailed}));
    }

    void storeThatCannotBeAskedIsReportedNotTakenForUnsaved()
    {
        SequenceDesk desk;
        desk.form.Open();
        fillValidDeclaration(desk.model());
        // With the database closed, asking whether the payload is stored fails, and that must be
        // reported as an error rather than as the save-first warning.
        desk.business.CloseDB();
        desk.sequence.onPrintClicked();
        QCOMPARE(desk.prompt.shown.size(), 1);
        QCOMPARE(desk.prompt.shown[0].icon, UserPrompt::Icon::Error);
        QVERIFY(desk.prompt.shown[0].text != PrintSequence::saveFirstText());
        QVERIFY(!desk.prompt.shown[0].text.isEmpty());
        QVERIFY(!desk.model().printChoicesShown());
        QVERIFY(desk.presenter.shown.isEmpty());
    }

    void payloadWithApostropheIsFoundStored()
    {
        SequenceDesk desk;
        desk.form.Open();
        fillValidDeclaration(desk.model());
        desk.model().setText(u"ghdw"_s, u"O'BRIEN"_s);
        // Nothing is stored yet, so EncodeExists is false; after storing it must find the payload
        // despite the apostrophe, and it reports through ok that the query ran.
        QVERIFY(!desk.form.records().EncodeExists());
        desk.storeWindowPayload();
        bool ok = false;
        QVERIFY(desk.form.records().EncodeExists(&ok));
        QVERIFY(ok);
    }
};

QTEST_MAIN(TestPrintSequence)
#include "tst_printsequence.moc"
