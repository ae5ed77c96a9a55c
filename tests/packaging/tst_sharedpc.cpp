#include "tests/CliRunner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

// One PC, several clerks with logins of their own, and programs installed
// from the package: what the administrator sets for the machine is what
// every clerk's programs use, and no program keeps data beside itself.
// Each clerk is a home folder of their own; the machine's settings folder
// is shared, as /etc/xdg is.
class TestSharedPc : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void twoClerksShareTheMachinesDataFolder();
    void installedProgramKeepsNoData_data();
    void installedProgramKeepsNoData();

private:
    QString path(const QString& relative) const { return m_dir->filePath(relative); }
    QProcessEnvironment clerk(const QString& name) const;
    void writeFile(const QString& relative, const QString& text) const;
    CliResult run(const QString& program, const QString& name, const QStringList& args) const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSharedPc::initTestCase()
{
    QVERIFY2(QFile::exists(cliProgram()), qPrintable(cliProgram()));
}

void TestSharedPc::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QProcessEnvironment TestSharedPc::clerk(const QString& name) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& variable :
         {u"VARDECK_DATA_DIR"_s, u"VARDECK_DATABASE"_s, u"XDG_CONFIG_HOME"_s, u"XDG_DATA_HOME"_s})
        env.remove(variable);
    env.insert(u"HOME"_s, path(u"home/"_s + name));
    env.insert(u"XDG_CONFIG_DIRS"_s, path(u"etc/xdg"_s));
    return env;
}

void TestSharedPc::writeFile(const QString& relative, const QString& text) const
{
    QVERIFY(QDir().mkpath(QFileInfo(path(relative)).absolutePath()));
    QFile file(path(relative));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

CliResult TestSharedPc::run(const QString& program, const QString& name, const QStringList& args) const
{
    QProcess p;
    p.setProcessEnvironment(clerk(name));
    p.start(program, args);
    CliResult r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

void TestSharedPc::twoClerksShareTheMachinesDataFolder()
{
    const QString shared = path(u"srv/vardeck/Data"_s);
    writeFile(u"etc/xdg/vardeck/HKEY_LOCAL_MACHINE.ini"_s,
              u"[SOFTWARE\\Norvik]\ndataFolder=sz:"_s + shared + u"\nbackupKeep=sz:7\n"_s);
    // Wang's own older setting: the machine's wins.
    writeFile(u"home/wang/.config/vardeck/HKEY_LOCAL_MACHINE.ini"_s,
              u"[SOFTWARE\\Norvik]\ndataFolder=sz:"_s + path(u"wang-own"_s) + u"\n"_s);
    writeFile(u"declaration.txt"_s, u"kprq=20070430\nfpdm=111001071001\nfphm=00012345\nghdw=王五\n"
                                    u"sfzhm=110108197001011234\nfdjhm=E123456\ncjhm=LSVAU033612345678\n"
                                    u"jshj=150000\ncpxh=SVW7182\n"_s);

    CliResult r =
        run(cliProgram(), u"wang"_s,
            {u"add-enterprise"_s, u"甲汽车销售公司"_s, u"长江路1号"_s, u"08886666"_s, u"530102123456789"_s,
             u"153010200"_s, u"工商银行"_s, u"62220001"_s, u"5261"_s, u"173"_s});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    r = run(cliProgram(), u"wang"_s, {u"add"_s, u"--enterprise"_s, u"1"_s, path(u"declaration.txt"_s)});
    QVERIFY2(r.status == 0, qPrintable(r.err));

    // Li sees Wang's dealer and declaration, and cannot store it twice.
    r = run(cliProgram(), u"li"_s, {u"enterprises"_s});
    QVERIFY2(r.out.contains(u"甲汽车销售公司"_s), qPrintable(r.out + r.err));
    r = run(cliProgram(), u"li"_s, {u"add"_s, u"--enterprise"_s, u"1"_s, path(u"declaration.txt"_s)});
    QCOMPARE(r.status, 1);
    r = run(cliProgram(), u"li"_s, {u"list"_s});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.outLines().size(), 1);

    // Li's backup is of the shared files, kept as the machine says.
    r = run(cliProgram(), u"li"_s, {u"backup"_s, path(u"usb"_s)});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY2(r.out.startsWith(path(u"usb/"_s)), qPrintable(r.out));
    QVERIFY(QFileInfo::exists(r.out.trimmed() + u"/BizData.dbf"_s));

    QVERIFY(QFileInfo::exists(shared + u"/BizData.dbf"_s));
    QVERIFY(QFileInfo::exists(shared + u"/Enterprise.dbf"_s));
    QVERIFY(!QFileInfo::exists(path(u"wang-own"_s)));
    QVERIFY(!QFileInfo::exists(path(u"home/wang/.local/share/vardeck"_s)));
    QVERIFY(!QFileInfo::exists(path(u"home/li/.local/share/vardeck"_s)));
}

void TestSharedPc::installedProgramKeepsNoData_data()
{
    // layout: what lies beside the copied program; expected: where a
    // clerk's dealer is stored.
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("expected");

    QTest::newRow("installed, a Data left beside it")
        << u"installed,stale-data"_s << u"home/wang/.local/share/vardeck/Data"_s;
    QTest::newRow("installed") << u"installed"_s << u"home/wang/.local/share/vardeck/Data"_s;
    QTest::newRow("a portable copy with its Data") << u"stale-data"_s << u"prefix/bin/Data"_s;
    QTest::newRow("a copy without Data") << QString() << u"home/wang/.local/share/vardeck/Data"_s;
}

void TestSharedPc::installedProgramKeepsNoData()
{
    QFETCH(QString, layout);
    QFETCH(QString, expected);

    const QString program = path(u"prefix/bin/vardeck-cli"_s);
    QVERIFY(QDir().mkpath(path(u"prefix/bin"_s)));
    QVERIFY(QFile::copy(cliProgram(), program));
    if (layout.contains(u"installed"_s))
        QVERIFY(QDir().mkpath(path(u"prefix/share/vardeck/help"_s)));
    if (layout.contains(u"stale-data"_s))
        QVERIFY(QDir().mkpath(path(u"prefix/bin/Data"_s)));

    const CliResult r =
        run(program, u"wang"_s,
            {u"add-enterprise"_s, u"甲汽车销售公司"_s, u"长江路1号"_s, u"08886666"_s, u"530102123456789"_s,
             u"153010200"_s, u"工商银行"_s, u"62220001"_s, u"5261"_s, u"173"_s});
    if (::geteuid() == 0 && expected != u"prefix/bin/Data"_s) {
        // Root's own folder is nobody's: without a folder named, root is refused.
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(u"--data"_s), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(path(expected + u"/Enterprise.dbf"_s)));
    } else {
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY(QFileInfo::exists(path(expected + u"/Enterprise.dbf"_s)));
    }
    if (expected != u"prefix/bin/Data"_s) {
        QVERIFY(!QFileInfo::exists(path(u"prefix/bin/Data/Enterprise.dbf"_s)));
        QCOMPARE(QFileInfo::exists(path(u"prefix/bin/Data"_s)), layout.contains(u"stale-data"_s));
    }
}

QTEST_GUILESS_MAIN(TestSharedPc)
#include "tst_sharedpc.moc"
