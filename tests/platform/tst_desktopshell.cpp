#include "QtDesktopShell.h"

#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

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

QTEST_MAIN(TestDesktopShell)
#include "tst_desktopshell.moc"
