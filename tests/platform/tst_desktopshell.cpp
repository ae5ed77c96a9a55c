#include "platform/ReportingDesktopShell.h"
#include "platform/widgets/AppIdentity.h"
#include "platform/widgets/QtDesktopShell.h"
#include "tests/mock/MockUserPrompt.h"

#include <QApplication>

#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

// A desktop that opens everything or nothing.
class FixedDesktop : public DesktopShell
{
public:
    explicit FixedDesktop(bool opens) : m_opens(opens) {}
    bool openFile(const QString&) override { return m_opens; }
    bool openWebAddress(const QString&) override { return m_opens; }

private:
    bool m_opens;
};

// Stands in for the desktop: records what would have been opened.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

class TestDesktopShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void webAddress_data();
    void webAddress();
    void openFile();
    void missingFileIsRefused();
    void whatIsNotOpenedIsSaid_data();
    void whatIsNotOpenedIsSaid();
    void withoutLauncherTheHelpIsNamed();
    void windowsCarryTheLauncherIcon();

private:
    UrlRecorder m_recorder;
};

void TestDesktopShell::initTestCase()
{
    for (const QString& scheme : {u"http"_s, u"https"_s, u"file"_s, u"mailto"_s, u"ftp"_s})
        QDesktopServices::setUrlHandler(scheme, &m_recorder, "open");
}

void TestDesktopShell::cleanupTestCase()
{
    for (const QString& scheme : {u"http"_s, u"https"_s, u"file"_s, u"mailto"_s, u"ftp"_s})
        QDesktopServices::unsetUrlHandler(scheme);
}

void TestDesktopShell::init()
{
    m_recorder.opened.clear();
}

void TestDesktopShell::webAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("opened"); // empty: refused

    QTest::newRow("https") << u"https://www.chinatax.gov.cn/"_s << u"https://www.chinatax.gov.cn/"_s;
    QTest::newRow("http with path and query")
        << u"http://example.com/a/b?x=1&y=2"_s << u"http://example.com/a/b?x=1&y=2"_s;
    QTest::newRow("no scheme") << u"www.example.com"_s << u"http://www.example.com"_s;
    QTest::newRow("blanks around") << u"  https://example.com  "_s << u"https://example.com"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("local path") << u"/usr/bin/xterm"_s << QString();
    QTest::newRow("file address") << u"file:///etc/passwd"_s << QString();
    QTest::newRow("mail address") << u"mailto:someone@example.com"_s << QString();
    QTest::newRow("ftp") << u"ftp://example.com/x"_s << QString();
    QTest::newRow("scheme without host") << u"http:"_s << QString();
}

void TestDesktopShell::webAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, opened);

    QtDesktopShell shell;
    QCOMPARE(shell.openWebAddress(address), !opened.isEmpty());
    if (opened.isEmpty()) {
        QVERIFY(m_recorder.opened.isEmpty());
    } else {
        QCOMPARE(m_recorder.opened.size(), 1);
        QCOMPARE(m_recorder.opened.first().toString(), opened);
    }
}

void TestDesktopShell::openFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A name with a blank, a hash and Chinese, as the help file's folder might have.
    const QString path = dir.filePath(u"帮助 #1.chm"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QtDesktopShell shell;
    QVERIFY(shell.openFile(path));
    QCOMPARE(m_recorder.opened.size(), 1);
    const QUrl url = m_recorder.opened.first();
    QCOMPARE(url.scheme(), u"file"_s);
    QCOMPARE(url.toLocalFile(), path);
}

void TestDesktopShell::missingFileIsRefused()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QtDesktopShell shell;
    QVERIFY(!shell.openFile(dir.filePath(u"help.chm"_s)));
    QVERIFY(!shell.openFile(dir.path())); // a folder is not a file
    QVERIFY(!shell.openFile(QString()));
    QVERIFY(m_recorder.opened.isEmpty());
}

void TestDesktopShell::whatIsNotOpenedIsSaid_data()
{
    QTest::addColumn<bool>("isFile");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("target");   // @: an existing file of the test
    QTest::addColumn<QStringList>("said"); // empty: nothing said

    QTest::newRow("help opened") << true << true << u"@"_s << QStringList();
    QTest::newRow("help without a launcher")
        << true << false << u"@"_s << QStringList{u"无法打开文件"_s, u"@"_s, u"xdg-utils"_s};
    QTest::newRow("help missing") << true << false << u"/nonexistent/help/index.html"_s
                                  << QStringList{u"找不到文件"_s, u"/nonexistent/help/index.html"_s};
    QTest::newRow("link opened") << false << true << u"https://www.chinatax.gov.cn"_s << QStringList();
    QTest::newRow("link without a launcher")
        << false << false << u" https://www.chinatax.gov.cn "_s
        << QStringList{u"无法打开网址"_s, u"\nhttps://www.chinatax.gov.cn\n"_s, u"xdg-utils"_s};
}

void TestDesktopShell::whatIsNotOpenedIsSaid()
{
    QFETCH(bool, isFile);
    QFETCH(bool, opens);
    QFETCH(QString, target);
    QFETCH(QStringList, said);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"index.html"_s);
    QFile help(file);
    QVERIFY(help.open(QIODevice::WriteOnly));
    help.close();
    target.replace(u"@"_s, file);
    said.replaceInStrings(u"@"_s, file);

    FixedDesktop inner(opens);
    MockUserPrompt prompt;
    ReportingDesktopShell shell(inner, prompt);
    QCOMPARE(isFile ? shell.openFile(target) : shell.openWebAddress(target), opens);
    if (said.isEmpty()) {
        QVERIFY(prompt.shown.isEmpty());
        return;
    }
    QCOMPARE(prompt.shown.size(), 1);
    QCOMPARE(prompt.shown.first().icon, UserPrompt::Icon::Warning);
    QCOMPARE(prompt.shown.first().title, UserPrompt::systemTitle());
    for (const QString& part : said)
        QVERIFY2(prompt.shown.first().text.contains(part), qPrintable(prompt.shown.first().text));
}

void TestDesktopShell::withoutLauncherTheHelpIsNamed()
{
    // No handler for files: on this platform nothing can open one, as on a
    // PC without xdg-utils.
    QDesktopServices::unsetUrlHandler(u"file"_s);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"index.html"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QtDesktopShell desktop;
    MockUserPrompt prompt;
    ReportingDesktopShell shell(desktop, prompt);
    const bool opened = shell.openFile(path);
    QDesktopServices::setUrlHandler(u"file"_s, &m_recorder, "open");
    QVERIFY(!opened);
    QCOMPARE(prompt.shown.size(), 1);
    QVERIFY(prompt.shown.first().text.contains(path));
}

void TestDesktopShell::windowsCarryTheLauncherIcon()
{
    for (const QString& name : {u"vardeck"_s, u"selvane"_s}) {
        // Drawn, not only named: a missing SVG reader leaves a blank icon.
        const QIcon icon = AppIdentity::icon(name);
        QVERIFY2(!icon.pixmap(32).isNull(), qPrintable(name));
        AppIdentity::apply(name);
        QCOMPARE(QGuiApplication::desktopFileName(), name);
        QVERIFY(!QApplication::windowIcon().pixmap(48).isNull());
    }
    QVERIFY(AppIdentity::icon(u"other"_s).isNull());
}

QTEST_MAIN(TestDesktopShell)
#include "tst_desktopshell.moc"
