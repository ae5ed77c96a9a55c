#include "declaration/InputCheck.h"
#include "declaration/MainForm.h"
#include "declaration/ui/DeclarationPanel.h"
#include "platform/widgets/ChineseTranslation.h"
#include "print/CjkFonts.h"
#include "shell/MainWindow.h"
#include "store/DBClass.h"
#include "store/EDBClass.h"
#include "tests/mock/MockClock.h"
#include "tests/mock/MockUserPrompt.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// A clerk's first day, with the built programs and the X server's own
// keyboard, without one mouse event: the first start without a dealer, the
// dealer entered in Selvane, the choice and the notice, a declaration typed
// with one wrong field, saved, an edit kept from a hasty clear, modified,
// found again by its buyer, the front printed to PDF and its symbol read back
// by vardeck-cli, the exchange file exported, and the exit.
class TestClerkDay : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QList<qint64> m_pids;           // programs the run started; ended in cleanup
    QHash<QString, QRect> m_fields; // on the main window
    // The controls Enter walks through on the main window, from the query box on.
    QStringList m_enterChain;
    int m_at = -1; // where the focus is in that chain

    static QString xdotool(const QStringList& args, bool* ok = nullptr)
    {
        QProcess p;
        p.start(u"xdotool"_s, args);
        const bool done =
            p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (ok)
            *ok = done;
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // The visible top-level window whose name matches, asked of the server
    // again as soon as it has answered; empty after the timeout.
    static QString waitForWindow(const QString& name, int timeoutMs = 20000)
    {
        QString ids;
        const bool shown = QTest::qWaitFor(
            [&] {
                ids = xdotool({u"search"_s, u"--onlyvisible"_s, u"--name"_s, name});
                return !ids.isEmpty();
            },
            timeoutMs);
        return shown ? ids.split(u'\n').last() : QString();
    }

    // Whether the window (one id, or any window of that name) has gone.
    static bool waitUntilGone(const QString& name, const QString& id = QString(), int timeoutMs = 10000)
    {
        return QTest::qWaitFor(
            [&] {
                const QStringList shown = xdotool({u"search"_s, u"--onlyvisible"_s, u"--name"_s, name})
                                              .split(u'\n', Qt::SkipEmptyParts);
                return id.isEmpty() ? shown.isEmpty() : !shown.contains(id);
            },
            timeoutMs);
    }

    static QRect geometry(const QString& id)
    {
        QHash<QString, int> v;
        for (const QString& line : xdotool({u"getwindowgeometry"_s, u"--shell"_s, id}).split(u'\n')) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0)
                v.insert(line.left(eq), line.mid(eq + 1).toInt());
        }
        return QRect(v.value(u"X"_s), v.value(u"Y"_s), v.value(u"WIDTH"_s), v.value(u"HEIGHT"_s));
    }

    // Without a window manager the server gives the keyboard to whom it is
    // told; done once the server says the window has it.
    static bool focus(const QString& id)
    {
        return QTest::qWaitFor(
            [&] {
                xdotool({u"windowfocus"_s, id});
                return xdotool({u"getwindowfocus"_s}) == id;
            },
            10000);
    }
    // Keys and text go to the window with the keyboard, in order: the next
    // wait is on what they bring about.
    static void key(const QString& keys) { xdotool({u"key"_s, u"--clearmodifiers"_s, keys}); }
    static void type(const QString& text) { xdotool({u"type"_s, u"--delay"_s, u"20"_s, text}); }
    // The whole screen as the server shows it, the programs' windows included.
    static QImage screen()
    {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
            QImage::Format_RGB32);
    }

    // Answers the message box on the screen with a key; its text must hold expected.
    static bool answerMessage(const QString& keys)
    {
        const QString box = waitForWindow(u"系统提示"_s);
        if (box.isEmpty() || !focus(box))
            return false;
        key(keys);
        // The next message may follow at once under the same title.
        return waitUntilGone(u"系统提示"_s, box);
    }

    // Enter from field to field, as the clerk does, then the field's text
    // replaced by the typed one.
    void typeInto(const QString& field, const QString& text)
    {
        const int target = int(m_enterChain.indexOf(field));
        QVERIFY2(target > 0, qPrintable(field));
        QVERIFY2(m_at > 0, "the focus is not in the fields");
        // Enter in the query box would search: back to the first field instead.
        if (target < m_at)
            toFirstField();
        for (int i = m_at; i < target; ++i)
            key(u"Return"_s);
        m_at = target;
        key(u"ctrl+a"_s);
        type(text);
    }

    // From the query box, Tab to the first field.
    void toFirstField()
    {
        key(u"ctrl+f"_s);
        key(u"Tab"_s);
        m_at = 1;
    }

    QProcessEnvironment programEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"VARDECK_DATA_DIR"_s, m_dir.filePath(u"Data"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, m_dir.filePath(u"config"_s));
        env.insert(u"ODBCINI"_s, m_dir.filePath(u"odbc.ini"_s));
        env.insert(u"ODBCSYSINI"_s, m_dir.path());
        env.remove(u"QT_QPA_PLATFORM"_s);
        return env;
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb"_s)
            QSKIP("needs a real X server: run under xvfb-run");
        QVERIFY2(!QStandardPaths::findExecutable(u"xdotool"_s).isEmpty(), "xdotool is missing");
        QVERIFY(m_dir.isValid());

        // The programs' look, so the twin windows below lay out as theirs do.
        QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
        CjkFonts::install();
        ChineseTranslation::install(*qApp);

        // Where the fields sit and the order Enter walks them in, read from
        // a twin of the main window driven by the same keys.
        QTemporaryDir twinDir;
        DBClass business(twinDir.filePath(u"BizData.dbf"_s));
        EDBClass dealers(twinDir.filePath(u"Enterprise.dbf"_s));
        MockUserPrompt prompt;
        MockClock clock(QDate::currentDate());
        MainForm form(1, business, dealers, prompt, clock);
        MainWindow twin(form, business, prompt, clock);
        twin.openWindow();
        twin.show();
        QVERIFY(QTest::qWaitForWindowExposed(&twin));
        QVERIFY(focus(QString::number(twin.winId())));
        QTRY_VERIFY(twin.isActiveWindow());
        for (const QString& name : {u"jshj"_s, u"fpdm"_s}) {
            QLineEdit* edit = twin.panel()->lineEdit(name);
            m_fields.insert(name, QRect(edit->mapTo(&twin, QPoint(0, 0)), edit->size()));
        }
        twin.queryBox()->setFocus();
        QTRY_VERIFY(twin.queryBox()->hasFocus());
        m_enterChain.append(u"query"_s);
        for (int i = 0; i < 60; ++i) {
            QWidget* before = QApplication::focusWidget();
            QTest::keyClick(before, Qt::Key_Return);
            QWidget* now = QApplication::focusWidget();
            QVERIFY(now && now != before);
            if (now == twin.queryBox() || now == twin.queryBox()->lineEdit())
                break;
            m_enterChain.append(now->objectName());
        }
        QVERIFY2(m_enterChain.value(1) == u"ghdw"_s, qPrintable(m_enterChain.join(u' ')));
        QVERIFY2(m_enterChain.contains(u"cjhm"_s), qPrintable(m_enterChain.join(u' ')));
        twin.hide();
    }

    void cleanup()
    {
        for (qint64 pid : std::as_const(m_pids))
            QProcess::execute(u"kill"_s, {QString::number(pid)});
        m_pids.clear();
    }

    void aClerksFirstDay()
    {
        const QString bin = QStringLiteral(VARDECK_PROGRAM_DIR);
        QProcess vardeck;
        vardeck.setProcessEnvironment(programEnvironment());
        vardeck.start(bin + u"/Vardeck"_s, {});
        QVERIFY(vardeck.waitForStarted());
        m_pids.append(vardeck.processId());

        // First start: no dealer yet, so Enter opens the dealer editor.
        const QString choice = waitForWindow(u"选择企业名称"_s);
        QVERIFY2(!choice.isEmpty(), "the dealer choice did not open");
        QVERIFY(focus(choice));
        key(u"Return"_s);

        const QString editor = waitForWindow(u"经销商信息"_s);
        QVERIFY2(!editor.isEmpty(), "Selvane did not start from the dealer choice");
        m_pids.append(xdotool({u"getwindowpid"_s, editor}).toLongLong());
        QVERIFY(focus(editor));
        key(u"Tab"_s); // from the dealer list to the first box
        // Name, address, telephone, taxpayer number, tax office, bank, account,
        // industry and registration codes, each ended by Enter.
        for (const QString& value :
             {u"Jia Motors"_s, u"No 1 Changan Road"_s, u"01088886666"_s, u"110108123456789"_s, u"111010800"_s,
              u"ICBC"_s, u"6222000011112222"_s, u"5261"_s, u"173"_s}) {
            type(value);
            key(u"Return"_s);
        }
        key(u"alt+s"_s);
        QVERIFY2(answerMessage(u"Return"_s), "Selvane showed no message after saving");
        QVERIFY(focus(editor));
        key(u"alt+c"_s);
        QVERIFY2(waitUntilGone(u"经销商信息"_s), "Selvane did not close");

        // Back in the choice, the new dealer is listed; Enter chooses it.
        QVERIFY(focus(choice));
        key(u"Return"_s);
        QVERIFY2(waitUntilGone(u"选择企业名称"_s), "Enter did not choose the dealer");
        // The one-time notice; Enter is its OK.
        QVERIFY2(answerMessage(u"Return"_s), "the notice did not show or did not take Enter");

        const QString mainId = waitForWindow(u"^Vardeck V2.0$"_s);
        QVERIFY2(!mainId.isEmpty(), "the main window did not open");
        const QRect main = geometry(mainId);
        QCOMPARE(main.size(), QSize(802, 600));
        QVERIFY(focus(mainId));

        // A declaration with a total that is no number, typed field by field.
        QString vin = u"LSVAU033012345678"_s;
        vin[8] = InputCheck::vinCheckCharacter(vin);
        toFirstField();
        const QList<std::pair<QString, QString>> typed = {
            {u"ghdw"_s, u"Wang Wu"_s},   {u"sfzhm"_s, u"110108197001011232"_s},
            {u"fphm"_s, u"00012345"_s},  {u"fpdm"_s, u"111001071001"_s},
            {u"jshj"_s, u"abc"_s},       {u"cpxh"_s, u"SVW7182"_s},
            {u"fdjhm"_s, u"ENG12345"_s}, {u"cjhm"_s, vin},
        };
        for (const auto& [field, value] : typed)
            typeInto(field, value);
        key(u"ctrl+s"_s);
        QVERIFY2(answerMessage(u"Return"_s), "saving a wrong total showed no message");
        QVERIFY(focus(mainId));
        // The total is marked yellow after the message, the other fields are not.
        const QRect total = m_fields.value(u"jshj"_s).translated(main.topLeft());
        const QRect code = m_fields.value(u"fpdm"_s).translated(main.topLeft());
        const QPoint inTotal(total.right() - 6, total.center().y());
        const QPoint inCode(code.right() - 6, code.center().y());
        QTRY_COMPARE(QColor(screen().pixel(inTotal)), DeclarationPanel::faultColour());
        QVERIFY(QColor(screen().pixel(inCode)) != DeclarationPanel::faultColour());

        // Corrected and saved: a question, then the success.
        typeInto(u"jshj"_s, u"150000"_s);
        key(u"ctrl+s"_s);
        QVERIFY2(answerMessage(u"Return"_s), "saving asked nothing");
        QVERIFY2(answerMessage(u"Return"_s), "saving did not report success");
        QVERIFY(focus(mainId));
        QTRY_COMPARE(storedPayloads().size(), 1);

        // An edit, then a hasty Ctrl+N: the question's default keeps the edit.
        typeInto(u"fdjhm"_s, u"ENG54321"_s);
        key(u"ctrl+n"_s);
        QVERIFY2(answerMessage(u"Return"_s), "clearing an edited declaration asked nothing");
        QVERIFY(focus(mainId));
        // Modified: the stored row now holds the kept edit.
        // The modify question's default is No: the clerk chooses Yes by its key.
        key(u"ctrl+m"_s);
        QVERIFY2(answerMessage(u"y"_s), "modifying asked nothing");
        QVERIFY2(answerMessage(u"Return"_s), "modifying did not report success");
        QVERIFY(focus(mainId));
        QTRY_VERIFY(storedPayloads().value(0).contains(u"\nENG54321\n"_s));
        QCOMPARE(storedPayloads().size(), 1);

        // A new declaration, then the saved one found again by its buyer.
        key(u"ctrl+n"_s);
        key(u"ctrl+f"_s);
        type(u"WANG"_s); // stored in capitals; the search is exact
        key(u"Return"_s);
        const QString owners = waitForWindow(u"选择车主信息"_s);
        QVERIFY2(!owners.isEmpty(), "the search showed no selection");
        QVERIFY(focus(owners));
        // The first line highlighted (Space marks the current one), then Enter.
        key(u"Home"_s);
        key(u"space"_s);
        key(u"Return"_s);
        QVERIFY2(waitUntilGone(u"选择车主信息"_s), "Enter did not choose the declaration");
        QVERIFY(focus(mainId));

        // Print: no instruction sheet, the front's preview, saved as PDF.
        key(u"ctrl+p"_s);
        QVERIFY2(answerMessage(u"n"_s), "printing did not ask about the instruction sheet");
        const QString preview = waitForWindow(u"打印申报表"_s);
        QVERIFY2(!preview.isEmpty(), "no preview of the front: the declaration found is not the stored one");
        QVERIFY(focus(preview));
        key(u"ctrl+s"_s);
        const QString fileDialog = waitForWindow(u"保存为PDF文件"_s);
        QVERIFY2(!fileDialog.isEmpty(), "no file dialog for the PDF");
        QVERIFY(focus(fileDialog));
        const QString pdf = m_dir.filePath(u"front.pdf"_s);
        key(u"ctrl+a"_s);
        type(pdf);
        key(u"Return"_s);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pdf), 15000);
        QVERIFY(focus(preview));
        key(u"Escape"_s);
        QVERIFY(waitUntilGone(u"打印申报表"_s));

        // The symbol on the PDF carries the declaration.
        QProcess scan;
        scan.start(bin + u"/vardeck-cli"_s, {u"scan"_s, pdf});
        QVERIFY(scan.waitForFinished(60000));
        const QString out = QString::fromUtf8(scan.readAllStandardOutput());
        QVERIFY2(scan.exitCode() == 0, qPrintable(QString::fromUtf8(scan.readAllStandardError())));
        QVERIFY2(out.contains(u"cjhm="_s + vin), qPrintable(out));
        QVERIFY2(out.contains(u"jshj=150000"_s), qPrintable(out));
        QVERIFY2(out.contains(u"fdjhm=ENG54321"_s), qPrintable(out));

        // The exchange file.
        QVERIFY(focus(mainId));
        key(u"ctrl+shift+e"_s);
        const QString exportDialog = waitForWindow(u"导出接口文件"_s);
        QVERIFY2(!exportDialog.isEmpty(), "no file dialog for the export");
        QVERIFY(focus(exportDialog));
        const QString xml = m_dir.filePath(u"exchange.xml"_s);
        key(u"ctrl+a"_s);
        type(xml);
        key(u"Return"_s);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(xml) && QFileInfo(xml).size() > 0, 15000);
        QFile exported(xml);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        const QByteArray vinElement = QByteArray("<cjhm>") + vin.toLatin1() + QByteArray("</cjhm>");
        QVERIFY(exported.readAll().contains(vinElement));

        // The day ends: Ctrl+Q, and the exit question's Yes.
        QVERIFY(focus(mainId));
        key(u"ctrl+q"_s);
        QVERIFY2(answerMessage(u"Return"_s), "leaving asked nothing");
        QVERIFY2(vardeck.waitForFinished(20000), "Vardeck did not end");
        QCOMPARE(vardeck.exitStatus(), QProcess::NormalExit);
    }

private:
    QStringList storedPayloads() const
    {
        DBClass stored(m_dir.filePath(u"Data/BizData.dbf"_s));
        QStringList out;
        std::optional<RecordSet> rs = stored.SelectRec(u"Select TaxValues From TaxValues"_s);
        for (; rs && !rs->atEnd(); rs->moveNext())
            out.append(rs->text(u"TaxValues"_s));
        return out;
    }
};

QTEST_MAIN(TestClerkDay)
#include "tst_clerkday.moc"
