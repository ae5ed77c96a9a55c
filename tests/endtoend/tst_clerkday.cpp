#include "ChineseTranslation.h"
#include "CjkFonts.h"
#include "DBClass.h"
#include "DeclarationPanel.h"
#include "EDBClass.h"
#include "InputCheck.h"
#include "MainForm.h"
#include "MainWindow.h"
#include "PictureButton.h"
#include "PrintPreviewPresenter.h"
#include "mock/MockClock.h"
#include "mock/MockUserPrompt.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

// A clerk's first day, with the built programs and the X server's own mouse
// and keyboard: the first start without a dealer, the dealer entered in
// Selvane, the choice and the notice, a declaration typed with one wrong
// field, saved, a toolbar button under the mouse, the front printed to PDF
// and its symbol read back by vardeck-cli.
class TestClerkDay : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QList<qint64> m_pids;                  // programs the run started; ended in cleanup
    QHash<QString, QRect> m_fields;        // on the main window
    QHash<ToolbarButton, QRect> m_buttons; // on the main window
    QPoint m_saveAsPdf;                    // on the preview window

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

    // The visible top-level window whose name matches; 0 after the timeout.
    static QString waitForWindow(const QString& name, int timeoutMs = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            const QString ids = xdotool({u"search"_s, u"--onlyvisible"_s, u"--name"_s, name});
            if (!ids.isEmpty())
                return ids.split(u'\n').last();
            QTest::qWait(200);
        }
        return QString();
    }

    // Whether the window (one id, or any window of that name) has gone.
    static bool waitUntilGone(const QString& name, const QString& id = QString(), int timeoutMs = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            const QStringList shown = xdotool({u"search"_s, u"--onlyvisible"_s, u"--name"_s, name})
                                          .split(u'\n', Qt::SkipEmptyParts);
            if (id.isEmpty() ? shown.isEmpty() : !shown.contains(id))
                return true;
            QTest::qWait(200);
        }
        return false;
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

    // Without a window manager the server gives the keyboard to whom it is told.
    static void focus(const QString& id)
    {
        xdotool({u"windowfocus"_s, id});
        QTest::qWait(300);
    }
    static void key(const QString& keys)
    {
        xdotool({u"key"_s, u"--clearmodifiers"_s, keys});
        QTest::qWait(150);
    }
    static void type(const QString& text)
    {
        xdotool({u"type"_s, u"--delay"_s, u"20"_s, text});
        QTest::qWait(150);
    }
    static void movePointer(QPoint p)
    {
        xdotool({u"mousemove"_s, QString::number(p.x()), QString::number(p.y())});
        QTest::qWait(250);
    }
    static void click(QPoint p)
    {
        movePointer(p);
        xdotool({u"click"_s, u"1"_s});
        QTest::qWait(250);
    }
    // The whole screen as the server shows it, the programs' windows included.
    static QImage screen()
    {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
            QImage::Format_RGB32);
    }

    // Answers the message box on the screen with a key.
    static bool answerMessage(const QString& keys)
    {
        const QString box = waitForWindow(u"系统提示"_s);
        if (box.isEmpty())
            return false;
        focus(box);
        key(keys);
        // The next message may follow at once under the same title.
        return waitUntilGone(u"系统提示"_s, box);
    }

    void typeInto(const QRect& mainWindow, const QString& field, const QString& text)
    {
        click(mainWindow.topLeft() + m_fields.value(field).center());
        key(u"ctrl+a"_s);
        type(text);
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

        // Where the fields and buttons sit, read from a twin of the main window.
        QTemporaryDir twinDir;
        DBClass business(twinDir.filePath(u"BizData.dbf"_s));
        EDBClass dealers(twinDir.filePath(u"Enterprise.dbf"_s));
        MockUserPrompt prompt;
        MockClock clock(QDate::currentDate());
        MainForm form(1, business, dealers, prompt, clock);
        MainWindow twin(form, prompt);
        twin.openWindow();
        twin.show();
        QVERIFY(QTest::qWaitForWindowExposed(&twin));
        for (const QString& name :
             {u"ghdw"_s, u"sfzhm"_s, u"fpdm"_s, u"fphm"_s, u"jshj"_s, u"cpxh"_s, u"fdjhm"_s, u"cjhm"_s}) {
            QLineEdit* edit = twin.panel()->lineEdit(name);
            m_fields.insert(name, QRect(edit->mapTo(&twin, QPoint(0, 0)), edit->size()));
        }
        for (ToolbarButton id : {ToolbarButton::Save, ToolbarButton::Print})
            m_buttons.insert(id, twin.button(id)->geometry());
        twin.hide();

        QToolBar bar;
        bar.addAction(PrintPreviewPresenter::printActionText());
        QAction* save = bar.addAction(PrintPreviewPresenter::saveActionText());
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        m_saveAsPdf = bar.widgetForAction(save)->geometry().center();
        bar.hide();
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
        focus(choice);
        key(u"Return"_s);

        const QString editor = waitForWindow(u"经销商信息"_s);
        QVERIFY2(!editor.isEmpty(), "Selvane did not start from the dealer choice");
        m_pids.append(xdotool({u"getwindowpid"_s, editor}).toLongLong());
        focus(editor);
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
        focus(editor);
        key(u"alt+c"_s);
        QVERIFY2(waitUntilGone(u"经销商信息"_s), "Selvane did not close");

        // Back in the choice, the new dealer is listed; Enter chooses it.
        focus(choice);
        key(u"Return"_s);
        QVERIFY2(waitUntilGone(u"选择企业名称"_s), "Enter did not choose the dealer");
        // The one-time notice; Enter is its OK.
        QVERIFY2(answerMessage(u"Return"_s), "the notice did not show or did not take Enter");

        const QString mainId = waitForWindow(u"^Vardeck V2.0$"_s);
        QVERIFY2(!mainId.isEmpty(), "the main window did not open");
        const QRect main = geometry(mainId);
        QCOMPARE(main.size(), QSize(802, 600));
        focus(mainId);

        // A declaration with a total that is no number.
        QString vin = u"LSVAU033012345678"_s;
        vin[8] = InputCheck::vinCheckCharacter(vin);
        const QList<std::pair<QString, QString>> typed = {
            {u"ghdw"_s, u"Wang Wu"_s},
            {u"sfzhm"_s, u"110108197001011232"_s},
            {u"fpdm"_s, u"111001071001"_s},
            {u"fphm"_s, u"00012345"_s},
            {u"cpxh"_s, u"SVW7182"_s},
            {u"fdjhm"_s, u"ENG12345"_s},
            {u"cjhm"_s, vin},
            {u"jshj"_s, u"abc"_s},
        };
        for (const auto& [field, value] : typed)
            typeInto(main, field, value);
        click(main.topLeft() + m_buttons.value(ToolbarButton::Save).center());
        QVERIFY2(answerMessage(u"Return"_s), "saving a wrong total showed no message");
        focus(mainId);
        // The total is marked yellow after the message, the other fields are not.
        const QImage afterCheck = screen();
        const QRect total = m_fields.value(u"jshj"_s).translated(main.topLeft());
        const QRect code = m_fields.value(u"fpdm"_s).translated(main.topLeft());
        const QPoint inTotal(total.right() - 6, total.center().y());
        const QPoint inCode(code.right() - 6, code.center().y());
        QCOMPARE(QColor(afterCheck.pixel(inTotal)), DeclarationPanel::faultColour());
        QVERIFY(QColor(afterCheck.pixel(inCode)) != DeclarationPanel::faultColour());

        // Corrected and saved: a question, then the success.
        typeInto(main, u"jshj"_s, u"150000"_s);
        click(main.topLeft() + m_buttons.value(ToolbarButton::Save).center());
        QVERIFY2(answerMessage(u"Return"_s), "saving asked nothing");
        QVERIFY2(answerMessage(u"Return"_s), "saving did not report success");
        focus(mainId);
        {
            DBClass stored(m_dir.filePath(u"Data/BizData.dbf"_s));
            const std::optional<RecordSet> rs = stored.SelectRec(u"Select count(*) From TaxValues"_s);
            QVERIFY(rs);
            QCOMPARE(rs->value(0).toInt(), 1);
        }

        // The save button under the mouse shows its hover picture.
        const QRect save = m_buttons.value(ToolbarButton::Save).translated(main.topLeft());
        movePointer(main.topLeft() + QPoint(400, 54));
        const QImage normal = screen().copy(save);
        movePointer(save.center());
        const QImage hover = screen().copy(save);
        QVERIFY2(normal != hover, "the button did not change under the mouse");

        // Print: no instruction sheet, the front's preview, saved as PDF.
        click(main.topLeft() + m_buttons.value(ToolbarButton::Print).center());
        QVERIFY2(answerMessage(u"n"_s), "printing did not ask about the instruction sheet");
        const QString preview = waitForWindow(u"打印申报表"_s);
        QVERIFY2(!preview.isEmpty(), "no preview of the front");
        click(geometry(preview).topLeft() + m_saveAsPdf);
        const QString fileDialog = waitForWindow(u"保存为PDF文件"_s);
        QVERIFY2(!fileDialog.isEmpty(), "no file dialog for the PDF");
        focus(fileDialog);
        const QString pdf = m_dir.filePath(u"front.pdf"_s);
        key(u"ctrl+a"_s);
        type(pdf);
        key(u"Return"_s);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pdf), 15000);
        focus(preview);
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

        vardeck.kill();
        vardeck.waitForFinished();
    }
};

QTEST_MAIN(TestClerkDay)
#include "tst_clerkday.moc"
