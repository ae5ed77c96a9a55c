// Vardeck, Selvane and vardeck-cli on the same two files at once: 10,000
// writes (a fifth under the sanitizers) from five processes and this one. Every
// write lands, none twice, and no writer is told "database is locked".
#include "DBClass.h"
#include "EDBClass.h"
#include "FieldTable.h"
#include "Scale.h"
#include "StoreCheck.h"
#include "TestConfig.h"
#include "declaration/RecordsFixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int WriterDeclarations = 2500 / ScaleDivisor; // each of two writers
constexpr int WriterDealers = 2000 / ScaleDivisor;
constexpr int CliDealers = 150 / ScaleDivisor;
constexpr int CliDeclarations = 150 / ScaleDivisor;
constexpr int OwnDealers = 1500 / ScaleDivisor;
constexpr int OwnDeclarations = 1200 / ScaleDivisor;

QString program(const QString& name)
{
    return QStringLiteral(VARDECK_BINARY_DIR) + u'/' + name;
}

QString payloadFor(const QString& vin)
{
    QStringList values(29);
    values[0] = u"20070430"_s;
    values[3] = u"直接写入"_s;
    values[10] = vin;
    return values.join(u'\n');
}

} // namespace

class TestConcurrency : public QObject
{
    Q_OBJECT

private slots:
    void tenThousandWritesFromSixWriters();
};

void TestConcurrency::tenThousandWritesFromSixWriters()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString biz = dir.filePath(u"BizData.dbf"_s);
    const QString ent = dir.filePath(u"Enterprise.dbf"_s);
    const QHash<QString, QString> d = sampleDealerRow();
    {
        EDBClass dealers(ent);
        qint64 id = 0;
        QVERIFY(dealers.SetIniData(u"甲汽车销售公司"_s, d[u"Address"_s], d[u"Telephone"_s], d[u"TaxerNo"_s],
                                   d[u"DirectorNo"_s], u"银行"_s, u"1"_s, d[u"TradeNo"_s], d[u"RegistNo"_s],
                                   &id));
        QCOMPARE(id, 1);
        DBClass business(biz);
        QVERIFY(business.isConnected());
    }

    // The window's saves and Selvane's adds, in processes of their own.
    struct Writer
    {
        QStringList args;
        QString output;
        std::unique_ptr<QProcess> process;
    };
    std::vector<Writer> writers;
    for (const QStringList& args :
         {QStringList{u"add-declarations"_s, dir.path(), u"1"_s, u"0"_s, QString::number(WriterDeclarations)},
          QStringList{u"add-declarations"_s, dir.path(), u"1"_s, u"100000"_s,
                      QString::number(WriterDeclarations)},
          QStringList{u"add-dealers"_s, dir.path(), u"进程经销商"_s, QString::number(WriterDealers)}})
        writers.push_back({args, QString(), std::make_unique<QProcess>()});
    for (size_t i = 0; i < writers.size(); ++i) {
        Writer& w = writers[i];
        w.output = dir.filePath(u"writer%1.txt"_s.arg(i));
        w.process->setStandardOutputFile(w.output);
        w.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        w.process->start(program(u"store_writer"_s), w.args);
        QVERIFY(w.process->waitForStarted());
    }

    // vardeck-cli, one command after another, between this process's writes.
    const QString declarationFile = dir.filePath(u"declaration.txt"_s);
    auto writeDeclarationFile = [&](int i) {
        QFile f(declarationFile);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const QString text =
            u"kprq=20070430\nfpdm=111001071001\nfphm=00012345\nghdw=命令行%1\n"
            "sfzhm=110108197001011234\nfdjhm=E123456\ncjhm=%2\njshj=150000\ncpxh=桑塔纳\n"_s.arg(i)
                .arg(sampleVin(200000 + i));
        return f.write(text.toUtf8()) > 0;
    };
    int cliStarted = 0;
    QStringList cliFailures;
    QProcess cli;
    cli.setProcessChannelMode(QProcess::MergedChannels);
    auto startNextCli = [&] {
        if (cliStarted >= CliDealers + CliDeclarations)
            return;
        const int i = cliStarted++;
        if (i % 2 == 0) {
            cli.start(program(u"vardeck-cli"_s),
                      {u"--data"_s, dir.path(), u"add-enterprise"_s, u"命令行经销商%1"_s.arg(i), u"地址"_s,
                       u"020"_s, u"440100123456789"_s, u"144010000"_s, u"工行"_s, u"1"_s, u"5210"_s,
                       u"159"_s});
        } else {
            writeDeclarationFile(i);
            cli.start(program(u"vardeck-cli"_s),
                      {u"--data"_s, dir.path(), u"add"_s, u"--enterprise"_s, u"1"_s, declarationFile});
        }
    };
    auto pollCli = [&](bool wait) {
        if (cli.state() != QProcess::NotRunning && !cli.waitForFinished(wait ? 120000 : 0))
            return;
        if (cliStarted > 0 && (cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0))
            cliFailures.append(QString::fromUtf8(cli.readAll()).trimmed() +
                               u" (exit %1)"_s.arg(cli.exitCode()));
        cli.readAll();
        startNextCli();
    };
    startNextCli();

    // Vardeck's own writes: dealers and declarations through the store classes.
    QStringList ownFailures;
    {
        EDBClass dealers(ent);
        DBClass business(biz);
        for (int i = 0; i < std::max(OwnDealers, OwnDeclarations); ++i) {
            if (i < OwnDealers &&
                !dealers.SetIniData(u"本进程经销商%1"_s.arg(i), u"地址"_s, u"020"_s, u"440100123456789"_s,
                                    u"144010000"_s, u"工行"_s, u"1"_s, u"5210"_s, u"159"_s))
                ownFailures.append(dealers.GetErrInfo());
            if (i < OwnDeclarations) {
                FieldTable row;
                row.append(u"TaxValues"_s, payloadFor(sampleVin(300000 + i)));
                row.append(u"FillDate"_s, u"2007-05-01"_s);
                row.append(u"EID"_s, u"1"_s);
                row.appendSpare();
                qint64 id = 0;
                const QString error = business.InsertRecRID(u"TaxValues"_s, row, u"ID"_s, id);
                if (!error.isEmpty())
                    ownFailures.append(error);
            }
            pollCli(false);
        }
    }
    while (cliStarted < CliDealers + CliDeclarations || cli.state() != QProcess::NotRunning)
        pollCli(true);

    for (Writer& w : writers) {
        QVERIFY(w.process->waitForFinished(600000));
        QFile out(w.output);
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(out.readAll()).trimmed();
        QVERIFY2(w.process->exitCode() == 0, qPrintable(w.args.first() + u": "_s + text.left(2000)));
    }
    QVERIFY2(ownFailures.isEmpty(), qPrintable(ownFailures.mid(0, 5).join(u"\n"_s)));
    QVERIFY2(cliFailures.isEmpty(), qPrintable(cliFailures.mid(0, 5).join(u"\n"_s)));

    StoreCheck declarations(biz);
    QCOMPARE(declarations.integrity(), u"ok"_s);
    QCOMPARE(declarations.count(u"TaxValues"_s), 2 * WriterDeclarations + CliDeclarations + OwnDeclarations);
    QCOMPARE(declarations.repeatedVins(), 0);
    StoreCheck dealers(ent);
    QCOMPARE(dealers.integrity(), u"ok"_s);
    QCOMPARE(dealers.count(u"Enterprise"_s), 1 + WriterDealers + CliDealers + OwnDealers);
    QCOMPARE(dealers.scalar(u"SELECT count(DISTINCT Name) FROM Enterprise"_s).toInt(),
             1 + WriterDealers + CliDealers + OwnDealers);
}

QTEST_GUILESS_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
