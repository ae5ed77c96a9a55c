#include "declaration/MainForm.h"
#include "declaration/StoredDeclarations.h"
#include "declaration/ui/DeclarationPanel.h"
#include "pictures/PictureButton.h"
#include "platform/widgets/ChineseTranslation.h"
#include "platform/widgets/WidgetUserPrompt.h"
#include "shell/MainWindow.h"
#include "store/DBClass.h"
#include "store/EDBClass.h"
#include "tests/mock/MockClock.h"
#include "tests/shell/SampleDealer.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The main window's keyboard under a real X server: keys typed by the server
// itself (xdotool), real message boxes answered by keys, as a clerk who never
// takes the mouse works.
class TestMainWindowKeys : public QObject
{
    Q_OBJECT

private:
    struct Fixture
    {
        Fixture()
        {
            addSampleDealer(dealers);
            prompt.setParent(&window);
            window.openWindow();
            window.show();
        }
        QTemporaryDir dir;
        DBClass business{dir.filePath(u"BizData.dbf"_s)};
        EDBClass dealers{dir.filePath(u"Enterprise.dbf"_s)};
        WidgetUserPrompt prompt;
        MockClock clock{QDate(2007, 5, 1)};
        MainForm form{1, business, dealers, prompt, clock};
        MainWindow window{form, business, prompt, clock};

        QLineEdit* line(const QString& name) const { return window.panel()->lineEdit(name); }
        QColor background(const QString& name) const { return window.panel()->background(name); }
    };

    // A message box the next command shows, answered by keys once the box
    // has the keyboard, optionally after the clerk has read it for a while.
    struct Answer
    {
        explicit Answer(const QString& answerKeys, int readFor = 0) : keys(answerKeys), readMs(readFor) {}
        QString keys;
        int readMs = 0;
        // Only the key's press: the test lets it go once the window has the
        // keyboard again, as a window manager gives it back at once.
        bool holdKey = false;
        bool answered = false;
        QString text;
        bool defaultIsNo = false;
        QElapsedTimer closed; // started when the keys closed the box
    };

    static void xdotool(const QStringList& args) { QCOMPARE(QProcess::execute(u"xdotool"_s, args), 0); }
    static void key(const QString& keys) { xdotool({u"key"_s, u"--clearmodifiers"_s, keys}); }
    static void type(const QString& text) { xdotool({u"type"_s, u"--delay"_s, u"20"_s, text}); }

    // Notes the moment the box goes.
    class ClosedWatch : public QObject
    {
    public:
        ClosedWatch(Answer& answer, QObject* parent) : QObject(parent), m_answer(answer) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Hide && !m_answer.answered) {
                m_answer.closed.start();
                m_answer.answered = true;
            }
            return QObject::eventFilter(watched, event);
        }

    private:
        Answer& m_answer;
    };

    // Polls from inside the box's own event loop: the command that shows
    // the box does not return before the box is closed.
    static void answerNextBox(Answer& answer)
    {
        auto* poll = new QTimer(qApp);
        auto* shownFor = new QElapsedTimer;
        poll->setInterval(50);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, shownFor, &answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            if (!box->isActiveWindow()) {
                QProcess::execute(u"xdotool"_s, {u"windowfocus"_s, QString::number(box->winId())});
                return;
            }
            if (!shownFor->isValid())
                shownFor->start();
            if (shownFor->elapsed() < answer.readMs)
                return;
            poll->stop();
            answer.text = box->text();
            answer.defaultIsNo = box->defaultButton() == box->button(QMessageBox::No);
            delete shownFor;
            poll->deleteLater();
            box->installEventFilter(new ClosedWatch(answer, box));
            QProcess::execute(u"xdotool"_s,
                              {answer.holdKey ? u"keydown"_s : u"key"_s, u"--clearmodifiers"_s, answer.keys});
        });
        poll->start();
    }

    // Without a window manager the server gives the keyboard to whom it is
    // told, also when a message box has closed.
    static void activate(Fixture& f)
    {
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        if (!f.window.isActiveWindow())
            xdotool({u"windowfocus"_s, QString::number(f.window.winId())});
        QTRY_VERIFY_WITH_TIMEOUT(f.window.isActiveWindow(), 10000);
    }

    static void focusField(Fixture& f, const QString& name)
    {
        activate(f);
        f.line(name)->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(f.line(name)->hasFocus(), 10000);
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb"_s)
            QSKIP("needs a real X server: run under xvfb-run");
        if (QStandardPaths::findExecutable(u"xdotool"_s).isEmpty())
            QFAIL("xdotool is missing");
        // The program's own button texts and their keys: 是(Y), 否(N).
        ChineseTranslation::install(*qApp);
    }

    void commandKeysRunTheirCommandAndTypeNothing_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("button");
        using B = ToolbarButton;
        QTest::newRow("import") << u"ctrl+o"_s << int(B::Import);
        QTest::newRow("fetch") << u"ctrl+g"_s << int(B::Fetch);
        QTest::newRow("save") << u"ctrl+s"_s << int(B::Save);
        QTest::newRow("save as in the dealer editor") << u"alt+s"_s << int(B::Save);
        QTest::newRow("modify") << u"ctrl+m"_s << int(B::Modify);
        QTest::newRow("delete") << u"ctrl+shift+d"_s << int(B::Delete);
        QTest::newRow("refresh") << u"F5"_s << int(B::Refresh);
        QTest::newRow("new") << u"ctrl+n"_s << int(B::Clear);
        QTest::newRow("print") << u"ctrl+p"_s << int(B::Print);
        QTest::newRow("export") << u"ctrl+shift+e"_s << int(B::Export);
        QTest::newRow("help") << u"F1"_s << int(B::Help);
    }

    // Each key runs its button's command from a field whose text is
    // selected, and the field keeps its text.
    void commandKeysRunTheirCommandAndTypeNothing()
    {
        QFETCH(QString, keys);
        QFETCH(int, button);
        Fixture f;
        PictureButton* target = f.window.button(ToolbarButton(button));
        // Only whether the command starts: its own work is tested elsewhere.
        QObject::disconnect(target, &PictureButton::clicked, nullptr, nullptr);
        QSignalSpy clicked(target, &PictureButton::clicked);
        f.form.model().setText(u"ghdw"_s, u"Wang Wu"_s);
        focusField(f, u"ghdw"_s);
        f.line(u"ghdw"_s)->selectAll();
        key(keys);
        QTRY_COMPARE_WITH_TIMEOUT(clicked.count(), 1, 10000);
        QCOMPARE(f.line(u"ghdw"_s)->text(), u"Wang Wu"_s);
        // The key is named where the clerk looks for it.
        QVERIFY2(target->toolTip().contains(
                     QKeySequence(keys, QKeySequence::PortableText).toString(QKeySequence::NativeText),
                     Qt::CaseInsensitive),
                 qPrintable(target->toolTip()));
    }

    void altWithALetterTypesNothing()
    {
        Fixture f;
        f.form.model().setText(u"ghdw"_s, u"Wang Wu"_s);
        focusField(f, u"ghdw"_s);
        f.line(u"ghdw"_s)->selectAll();
        key(u"alt+x"_s);
        key(u"alt+shift+k"_s);
        // A plain letter after them lands: the keys before it were seen.
        key(u"End"_s);
        type(u"!"_s);
        QTRY_COMPARE(f.line(u"ghdw"_s)->text(), u"Wang Wu!"_s);
    }

    void findAndQuitKeys()
    {
        Fixture f;
        f.form.model().setText(u"ghdw"_s, u"Wang Wu"_s);
        focusField(f, u"ghdw"_s);
        key(u"ctrl+f"_s);
        QTRY_VERIFY(f.window.queryBox()->hasFocus() || f.window.queryBox()->lineEdit()->hasFocus());
        type(u"Li"_s);
        QTRY_COMPARE(f.window.queryBox()->currentText(), u"Li"_s);

        // Leaving asks, and No keeps the window as it was.
        Answer answer(u"n"_s);
        answerNextBox(answer);
        key(u"ctrl+q"_s);
        QTRY_VERIFY_WITH_TIMEOUT(answer.answered, 10000);
        QCOMPARE(answer.text, u"真的要退出系统吗？"_s);
        QVERIFY(f.window.isVisible());
        QCOMPARE(f.line(u"ghdw"_s)->text(), u"Wang Wu"_s);
    }

    // Enter in the query box on a declaration with typed fields asks before
    // they go; Enter and Escape both keep them, and the Enter that closed the
    // question neither moves the focus nor searches.
    void enterInTheQueryBoxKeepsTypedWork()
    {
        Fixture f;
        focusField(f, u"ghdw"_s);
        type(u"Wang Wu"_s);
        QTRY_COMPARE(f.form.model().text(u"ghdw"_s), u"Wang Wu"_s);
        focusField(f, u"sfzhm"_s);
        type(u"110108197001011234"_s);
        QTRY_COMPARE(f.form.model().text(u"sfzhm"_s), u"110108197001011234"_s);
        const QString payload = f.form.BuildEncodeFromForm();
        key(u"ctrl+f"_s);
        QComboBox* query = f.window.queryBox();
        QTRY_VERIFY(query->lineEdit()->hasFocus());

        for (const QString& answerKey : {u"Return"_s, u"Escape"_s}) {
            Answer answer(answerKey);
            answer.holdKey = true;
            answerNextBox(answer);
            key(u"Return"_s);
            QTRY_VERIFY_WITH_TIMEOUT(answer.answered, 10000);
            activate(f);
            xdotool({u"keyup"_s, answerKey});
            QCOMPARE(answer.text, StoredDeclarations::discardQuestion());
            QVERIFY(answer.defaultIsNo);
            QCOMPARE(f.form.BuildEncodeFromForm(), payload);
            QCOMPARE(f.line(u"ghdw"_s)->text(), u"Wang Wu"_s);
        }
        // The focus stayed in the query box: a letter typed now lands there.
        type(u"W"_s);
        QTRY_COMPARE(query->currentText(), u"W"_s);
        QCOMPARE(f.form.BuildEncodeFromForm(), payload);

        // Yes lets them go: the clerk chose a new declaration.
        Answer yes(u"y"_s);
        answerNextBox(yes);
        key(u"ctrl+n"_s);
        QTRY_VERIFY_WITH_TIMEOUT(yes.answered, 10000);
        activate(f);
        QTRY_COMPARE(f.line(u"ghdw"_s)->text(), QString());
        QVERIFY(!f.form.model().isEdited());
    }

    // The Enter that closes "车辆识别代号校验未通过!" stays in the box: the
    // focus keeps to the VIN, so the VIN typed again lands there, not in 吨位.
    void enterClosingAMessageStaysInTheBox()
    {
        Fixture f;
        fillValidDeclaration(f.form.model());
        f.form.model().setDealer(sampleDealerRow());
        QString vin = f.form.model().text(u"cjhm"_s);
        vin[8] = vin.at(8) == u'1' ? u'2' : u'1';
        f.form.model().setText(u"cjhm"_s, vin);
        focusField(f, u"fdjhm"_s);
        Answer answer(u"Return"_s);
        answer.holdKey = true;
        answerNextBox(answer);
        key(u"ctrl+s"_s);
        QTRY_VERIFY_WITH_TIMEOUT(answer.answered, 10000);
        QCOMPARE(answer.text, u"车辆识别代号校验未通过!"_s);
        activate(f);
        xdotool({u"keyup"_s, u"Return"_s});
        QTRY_VERIFY(f.line(u"cjhm"_s)->hasFocus());
        type(u"L"_s);
        QTRY_COMPARE(f.line(u"cjhm"_s)->text(), u"L"_s);
        QCOMPARE(f.line(u"dw"_s)->text(), u"0"_s);

        // A Space that closes a message does not reach the window either.
        f.form.model().setText(u"jshj"_s, u"abc"_s);
        focusField(f, u"jshj"_s);
        Answer space(u"space"_s);
        answerNextBox(space);
        key(u"ctrl+s"_s);
        QTRY_VERIFY_WITH_TIMEOUT(space.answered, 10000);
        QCOMPARE(space.text, u"黄色背景必须为数字！"_s);
        activate(f);
        QTRY_VERIFY(f.line(u"jshj"_s)->hasFocus());
        key(u"End"_s);
        type(u"d"_s);
        QTRY_COMPARE(f.line(u"jshj"_s)->text(), u"abcd"_s);
    }

    void faultMarkLastsFiveSecondsFromTheMessage_data()
    {
        QTest::addColumn<int>("readMs");
        QTest::newRow("message closed at once") << 0;
        QTest::newRow("message read for 6 s") << 6000;
    }

    // The mark is there for five seconds after the message closes, however
    // long the message was read, on the focused field too.
    void faultMarkLastsFiveSecondsFromTheMessage()
    {
        QFETCH(int, readMs);
        Fixture f;
        fillValidDeclaration(f.form.model());
        f.form.model().setDealer(sampleDealerRow());
        f.form.model().setText(u"jshj"_s, u"abc"_s);
        focusField(f, u"jshj"_s);
        Answer answer(u"Return"_s, readMs);
        answerNextBox(answer);
        key(u"ctrl+s"_s);
        QTRY_VERIFY_WITH_TIMEOUT(answer.answered, 20000);
        QCOMPARE(answer.text, u"黄色背景必须为数字！"_s);
        activate(f);
        QTRY_VERIFY(f.line(u"jshj"_s)->hasFocus());
        QCOMPARE(f.background(u"jshj"_s), DeclarationPanel::faultColour());
        QTRY_COMPARE_WITH_TIMEOUT(f.background(u"jshj"_s), DeclarationPanel::normalColour(), 15000);
        // Timers fire late under load, never early.
        QVERIFY2(answer.closed.elapsed() >= 4900, qPrintable(QString::number(answer.closed.elapsed())));
    }
};

QTEST_MAIN(TestMainWindowKeys)
#include "tst_mainwindowkeys.moc"
