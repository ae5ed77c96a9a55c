// vardeck-cli's own files and streams: an input that is not a regular file
// (a pipe, a folder, a device) is refused before anything reads it, and
// output that cannot be written is a failure, with its cause.
#include "platform/RegularFile.h"
#include "tests/CliRunner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

class TestCliStreams : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void nonRegularInputsAreRefused_data();
    void nonRegularInputsAreRefused();
    void unwritableOutputFails_data();
    void unwritableOutputFails();

private:
    QString data() const { return m_dir.filePath(u"Data"_s); }

    QTemporaryDir m_dir;
};

void TestCliStreams::initTestCase()
{
    QVERIFY(m_dir.isValid());
    CliResult r = runCli(data(), {u"add-enterprise"_s, u"甲汽车销售公司"_s, u"长江路1号"_s, u"08886666"_s,
                                  u"530102123456789"_s, u"153010200"_s, u"工商银行"_s, u"62220001"_s,
                                  u"5261"_s, u"173"_s});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QFile declaration(m_dir.filePath(u"declaration.txt"_s));
    QVERIFY(declaration.open(QIODevice::WriteOnly));
    declaration.write(u"kprq=20070430\nfpdm=111001071001\nfphm=00012345\nghdw=王五\n"
                      u"sfzhm=110108197001011234\nfdjhm=E123456\ncjhm=LSVAU033612345678\n"
                      u"jshj=150000\ncpxh=SVW7182\n"_s.toUtf8());
    declaration.close();
    r = runCli(data(), {u"add"_s, u"--enterprise"_s, u"1"_s, declaration.fileName()});
    QVERIFY2(r.status == 0, qPrintable(r.err));
}

void TestCliStreams::nonRegularInputsAreRefused_data()
{
    QTest::addColumn<QStringList>("args"); // @ stands for the input
    QTest::addColumn<QString>("input");    // "pipe", "folder" or "device"

    const QStringList importBackup{u"import-backup"_s, u"@"_s};
    const QStringList check{u"check"_s, u"--enterprise"_s, u"1"_s, u"@"_s};
    const QStringList add{u"add"_s, u"--enterprise"_s, u"1"_s, u"@"_s};
    const QStringList scan{u"scan"_s, u"@"_s};
    // A pipe with no writer: reading it would wait for ever.
    QTest::newRow("import-backup of a pipe") << importBackup << u"pipe"_s;
    QTest::newRow("check of a pipe") << check << u"pipe"_s;
    QTest::newRow("add of a pipe") << add << u"pipe"_s;
    QTest::newRow("scan of a pipe") << scan << u"pipe"_s;
    QTest::newRow("import-backup of a device") << importBackup << u"device"_s;
    QTest::newRow("add of a folder") << add << u"folder"_s;
    QTest::newRow("scan of a folder") << scan << u"folder"_s;
}

void TestCliStreams::nonRegularInputsAreRefused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, input);
    QString path = u"/dev/zero"_s;
    if (input == u"pipe"_s) {
        path = m_dir.filePath(u"pipe-"_s + QString::fromLatin1(QTest::currentDataTag()).section(u' ', 0, 0));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (input == u"folder"_s) {
        path = m_dir.filePath(u"folder"_s);
        QVERIFY(QDir().mkpath(path));
    }
    args.replaceInStrings(u"@"_s, path);

    const CliResult r = runCli(data(), args);
    QCOMPARE(r.status, 1);
    QCOMPARE(r.err.trimmed(), RegularFile::notRegularText(path));
    QCOMPARE(r.out, QString());
    // Nothing was stored.
    QCOMPARE(runCli(data(), {u"list"_s}).outLines().size(), 1);
}

void TestCliStreams::unwritableOutputFails_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("list") << QStringList{u"list"_s};
    QTest::newRow("show") << QStringList{u"show"_s, u"1"_s};
    QTest::newRow("enterprises") << QStringList{u"enterprises"_s};
}

void TestCliStreams::unwritableOutputFails()
{
    QFETCH(QStringList, args);
    // The disk is full: every write to standard output fails.
    QProcess p;
    p.setStandardOutputFile(u"/dev/full"_s);
    p.start(cliProgram(), QStringList{u"--data"_s, data()} + args);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    const QString err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    QVERIFY2(err.startsWith(u"不能写出标准输出"_s) && err.endsWith(qt_error_string(ENOSPC)), qPrintable(err));

    // The same command with room for its output is done.
    QCOMPARE(runCli(data(), args).status, 0);
}

QTEST_GUILESS_MAIN(TestCliStreams)
#include "tst_clistreams.moc"
