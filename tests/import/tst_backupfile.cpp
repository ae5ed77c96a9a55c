#include "BackupFile.h"
#include "DeclarationFields.h"
#include "import/BackupLines.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

QStringList numbered(int count, int from = 1)
{
    QStringList v;
    for (int n = from; n < from + count; ++n)
        v.append(u"v%1"_s.arg(n));
    return v;
}

} // namespace

class TestBackupFile : public QObject
{
    Q_OBJECT

private slots:
    void splitLine_data();
    void splitLine();
    void separatorBeyond32767();
    void formatTest_data();
    void formatTest();
    void percentText_data();
    void percentText();
    void numberText_data();
    void numberText();
    void mapsValuesOntoTheDeclaration();
    void emptyColumnsTakeTheirStandIns();
    void readsGbkWithCrLfAndSkipsBlankLines();
    void unreadableValueRefusesTheWholeFile_data();
    void unreadableValueRefusesTheWholeFile();
};

void TestBackupFile::splitLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("no separator") << u"abc"_s << QStringList{u"abc"_s};
    QTest::newRow("blanks trimmed, empty kept") << u" a \t\t b "_s << QStringList{u"a"_s, QString(), u"b"_s};
    QTest::newRow("26 values") << BackupLines::line(numbered(26)) << numbered(26);
    QTest::newRow("27 values") << BackupLines::line(numbered(27)) << numbered(27);
    QTest::newRow("30 values") << BackupLines::line(numbered(30)) << numbered(30);
    QTest::newRow("31 values") << BackupLines::line(numbered(31)) << numbered(31);
    QTest::newRow("32 values: the rest is the 31st, tabs and all")
        << BackupLines::line(numbered(33)) << (numbered(30) << u"v31\tv32\tv33"_s);

    QStringList emptyUpTo26 = numbered(26);
    emptyUpTo26[3] = QString();
    emptyUpTo26[25] = QString();
    QTest::newRow("empty values up to the 26th stand")
        << BackupLines::line(emptyUpTo26 << u"v27"_s) << emptyUpTo26;

    QTest::newRow("empty 27th to 29th skipped, name and number move up")
        << BackupLines::line(numbered(26) << QString() << QString() << QString() << u"name"_s << u"number"_s)
        << (numbered(26) << u"name"_s << u"number"_s);
    QTest::newRow("blank ones from the 27th skipped too")
        << BackupLines::line(numbered(26) << u"  "_s << u"x"_s) << (numbered(26) << u"x"_s);
    QTest::newRow("the last value stands even when empty")
        << BackupLines::line(numbered(26) << QString()) << (numbered(26) << QString());
    // Skipped values do not count towards the 30.
    QStringList sparse = numbered(26);
    for (int i = 0; i < 5; ++i)
        sparse << QString() << u"w%1"_s.arg(i);
    QTest::newRow("skipped ones do not count towards 30")
        << BackupLines::line(sparse)
        << (numbered(26) << u"w0"_s << u"w1"_s << u"w2"_s << u"w3"_s << u"\tw4"_s);
}

void TestBackupFile::splitLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, expected);
    const std::optional<QStringList> values = BackupFile::splitLine(line);
    QVERIFY(values);
    QCOMPARE(*values, expected);
}

void TestBackupFile::separatorBeyond32767()
{
    const QString at32767 = QString(32766, u'a') + u"\tb"_s;
    QVERIFY(BackupFile::splitLine(at32767));
    const QString at32768 = QString(32767, u'a') + u"\tb"_s;
    QVERIFY(!BackupFile::splitLine(at32768));
    // After the 30th value the walk stops; a far separator there harms nothing.
    const QString late = BackupLines::line(numbered(30)) + u'\t' + QString(40000, u'a') + u"\tz"_s;
    QVERIFY(BackupFile::splitLine(late));

    BackupFile file;
    const QStringList lines = {BackupLines::line(BackupLines::invoiceValues(u"VIN1"_s, u"1"_s)), at32768};
    QCOMPARE(file.readBytes(BackupLines::fileBytes(lines)), BackupFile::Status::LineTooLong);
    QVERIFY(file.records().isEmpty());
}

void TestBackupFile::formatTest_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("valid");
    QStringList good = BackupLines::invoiceValues(u"VIN1"_s, u"1"_s);
    QTest::newRow("last line with 10 values")
        << QStringList{BackupLines::line(good), BackupLines::line(good.mid(0, 10))} << false;
    QTest::newRow("last line with 11 values")
        << QStringList{BackupLines::line(good), BackupLines::line(good.mid(0, 11))} << true;
    QTest::newRow("only the last line is tested")
        << QStringList{BackupLines::line(good.mid(0, 3)), BackupLines::line(good)} << true;
    QTest::newRow("empty file") << QStringList{} << false;
    QTest::newRow("blank lines only") << QStringList{QString(), u"   "_s} << false;
    QTest::newRow("blank line after the last invoice")
        << QStringList{BackupLines::line(good), QString()} << true;
}

void TestBackupFile::formatTest()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, valid);
    BackupFile file;
    const BackupFile::Status status = file.readBytes(BackupLines::fileBytes(lines));
    QCOMPARE(status == BackupFile::Status::Read, valid);
    QCOMPARE(file.isFormatValid(), valid);
    if (!valid) {
        QCOMPARE(status, BackupFile::Status::BadFormat);
        QVERIFY(file.records().isEmpty());
    }
}

void TestBackupFile::percentText_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0.17") << u"0.17"_s << u"17%"_s;
    QTest::newRow("0.13") << u"0.13"_s << u"13%"_s;
    QTest::newRow("0.06") << u" 0.06 "_s << u"6%"_s;
    QTest::newRow("0.05") << u"0.05"_s << u"5%"_s;
    QTest::newRow("two decimals first") << u"0.1349"_s << u"13%"_s;
    QTest::newRow("17 already per cent") << u"17"_s << u"1700%"_s;
    QTest::newRow("empty") << QString() << u"17%"_s;
    QTest::newRow("blank") << u" "_s << u"17%"_s;
    QTest::newRow("not a number") << u"17%"_s << QString();
}

void TestBackupFile::percentText()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(BackupFile::percentText(value).value_or(QString()), expected);
}

void TestBackupFile::numberText_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("trailing zeros") << u"150000.00"_s << u"150000"_s;
    QTest::newRow("decimals kept") << u" 12.50 "_s << u"12.5"_s;
    QTest::newRow("15 significant digits") << u"1234567890123.456"_s << u"1234567890123.46"_s;
    QTest::newRow("thousands separators") << u"150,000.00"_s << u"150000"_s;
    QTest::newRow("not a number") << u"十五万"_s << QString();
    QTest::newRow("infinity is no amount") << u"inf"_s << QString();
}

void TestBackupFile::numberText()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(BackupFile::numberText(value).value_or(QString()), expected);
}

void TestBackupFile::mapsValuesOntoTheDeclaration()
{
    QStringList v = BackupLines::invoiceValues(u"LSVAA49J132047951"_s, u"440100123456789"_s);
    v[4] = u"0.13"_s;
    QString problem;
    const std::optional<BackupRecord> r = BackupFile::mapValues(v, 4, &problem);
    QVERIFY2(r, qPrintable(problem));
    const QStringList expected = {u"20070430"_s,
                                  u"v2"_s,
                                  u"v3"_s,
                                  u"张三"_s,
                                  u" "_s,
                                  u"440101199001011234"_s,
                                  u" "_s,
                                  u" "_s,
                                  u" "_s,
                                  u"v20"_s,
                                  u"LSVAA49J132047951"_s,
                                  u"150000.00"_s,
                                  u"440100123456789"_s,
                                  u"v10"_s,
                                  u"v11"_s,
                                  u"v12"_s,
                                  u"v13"_s,
                                  QString(),
                                  u"13%"_s,
                                  u"v14"_s,
                                  u"1.5"_s,
                                  u"v24"_s,
                                  u"v26"_s,
                                  QString(),
                                  QString(),
                                  u"汽车"_s,
                                  u" "_s,
                                  u" "_s,
                                  QString()};
    QCOMPARE(r->places, expected);
    QCOMPARE(r->rateText, u"13%"_s);
    QCOMPARE(r->amountText, u"150000"_s);
    QCOMPARE(r->issueDate, u"2007-04-30"_s);
    QCOMPARE(r->lineNumber, 4);

    const QStringList payload = r->payload().split(u'\n');
    QCOMPARE(payload.size(), 29);
    QCOMPARE(payload.last(), QString());
    QVERIFY(r->payload().endsWith(u"\n"_s));
}

void TestBackupFile::emptyColumnsTakeTheirStandIns()
{
    QStringList v = BackupLines::invoiceValues(u"VIN1"_s, u"1"_s);
    v[4] = QString();  // column 5
    v[6] = u" "_s;     // column 7
    v[22] = QString(); // column 23
    v[1] = QString();  // column 2
    QString problem;
    const std::optional<BackupRecord> r = BackupFile::mapValues(v, 1, &problem);
    QVERIFY2(r, qPrintable(problem));
    QCOMPARE(r->value(u"zzssl"_s), u"17%"_s);
    QCOMPARE(r->rateText, u"17%"_s);
    QCOMPARE(r->value(u"dw"_s), u"0"_s);
    QCOMPARE(r->value(u"jshj"_s), u" "_s);
    QCOMPARE(r->amountText, u"0"_s);
    QCOMPARE(r->value(u"fpdm"_s), u" "_s);
}

void TestBackupFile::readsGbkWithCrLfAndSkipsBlankLines()
{
    const QStringList first = BackupLines::invoiceValues(u"VIN1"_s, u"1"_s);
    QStringList second = BackupLines::invoiceValues(u"VIN2"_s, u"2"_s);
    second[29] = u"广州市越秀区李四"_s;
    BackupFile file;
    QCOMPARE(file.readBytes(
                 BackupLines::fileBytes({BackupLines::line(first), QString(), BackupLines::line(second)})),
             BackupFile::Status::Read);
    const QList<BackupRecord> records = file.records();
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(1).value(u"ghdw"_s), u"广州市越秀区李四"_s);
    QCOMPARE(records.at(1).lineNumber, 3);
    QCOMPARE(records.at(0).vin(), u"VIN1"_s);
}

void TestBackupFile::unreadableValueRefusesTheWholeFile_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("rate") << 5 << u"abc"_s
                          << u"您导入的文件第 2 行的税率“abc”不是数字,本次没有导入任何数据!!"_s;
    QTest::newRow("amount") << 7 << u"十五万"_s
                            << u"您导入的文件第 2 行的价税合计“十五万”不是数字,本次没有导入任何数据!!"_s;
    QTest::newRow("date") << 1 << u"2007-02-30"_s
                          << u"您导入的文件第 2 行的开票日期“2007-02-30”不是日期,本次没有导入任何数据!!"_s;
}

void TestBackupFile::unreadableValueRefusesTheWholeFile()
{
    QFETCH(int, column);
    QFETCH(QString, value);
    QFETCH(QString, message);
    const QStringList good = BackupLines::invoiceValues(u"VIN1"_s, u"1"_s);
    QStringList bad = BackupLines::invoiceValues(u"VIN2"_s, u"1"_s);
    bad[column - 1] = value;
    BackupFile file;
    QCOMPARE(file.readBytes(BackupLines::fileBytes(
                 {BackupLines::line(good), BackupLines::line(bad), BackupLines::line(good)})),
             BackupFile::Status::BadValue);
    QCOMPARE(file.problem(), message);
    QVERIFY(file.records().isEmpty());
}

QTEST_GUILESS_MAIN(TestBackupFile)
#include "tst_backupfile.moc"
