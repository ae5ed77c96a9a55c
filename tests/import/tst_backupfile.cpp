#include "common/DeclarationFields.h"
#include "import/BackupFile.h"
#include "platform/GbkCodec.h"
#include "tests/import/BackupLines.h"

#include <QBuffer>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString Buyer = u"张三"_s;

QString fullLine(const QString& vin)
{
    return BackupLines::line(BackupLines::invoiceValues(vin, u"440100123456789"_s));
}

QByteArray utf8Bytes(const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines)
        out += l.toUtf8() + "\r\n";
    return out;
}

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
    void unreadableLineIsPassedOver_data();
    void unreadableLineIsPassedOver();
    void oneLineFiles_data();
    void oneLineFiles();
    void encodingsAndCutShortFiles_data();
    void encodingsAndCutShortFiles();
    void controlCharactersAreRemoved_data();
    void controlCharactersAreRemoved();
    void scanHandsOverRecordsAndStops();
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

void TestBackupFile::unreadableLineIsPassedOver_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("at"); // the faulty line among three
    QTest::addColumn<QString>("reason");
    QTest::newRow("rate in the middle") << 5 << u"abc"_s << 2 << u"税率“abc”不是数字"_s;
    QTest::newRow("amount in the middle") << 7 << u"十五万"_s << 2 << u"价税合计“十五万”不是数字"_s;
    QTest::newRow("date at the end") << 1 << u"2007-02-30"_s << 3 << u"开票日期“2007-02-30”不是日期"_s;
    QTest::newRow("amount first") << 7 << u"1.5.0"_s << 1 << u"价税合计“1.5.0”不是数字"_s;
    // No field holds more than 200 bytes: the value is refused, not read.
    QTest::newRow("buyer longer than any field")
        << 30 << QString(101, u'张') << 2 << u"纳税人名称超过 200 个字节"_s;
    QTest::newRow("a hidden field's column is named by its place")
        << 24 << QString(201, u'x') << 3 << u"第 24 列超过 200 个字节"_s;
    QTest::newRow("a date of 30000 characters")
        << 1 << QString(30000, u'9') << 2 << u"开票日期超过 200 个字节"_s;
}

void TestBackupFile::unreadableLineIsPassedOver()
{
    QFETCH(int, column);
    QFETCH(QString, value);
    QFETCH(int, at);
    QFETCH(QString, reason);
    QStringList lines;
    for (int n = 1; n <= 3; ++n) {
        QStringList v = BackupLines::invoiceValues(u"VIN%1"_s.arg(n), u"1"_s);
        v[2] = u"0000000%1"_s.arg(n); // the invoice number
        if (n == at)
            v[column - 1] = value;
        lines.append(BackupLines::line(v));
    }
    BackupFile file;
    QCOMPARE(file.readBytes(BackupLines::fileBytes(lines)), BackupFile::Status::Read);
    QCOMPARE(file.problem(), QString());
    QCOMPARE(file.passedOverCount(), 1);
    QCOMPARE(file.passedOver().size(), 1);
    QCOMPARE(file.passedOver().first().line, at);
    QCOMPARE(file.passedOver().first().invoiceNumber, u"0000000%1"_s.arg(at));
    QCOMPARE(file.passedOver().first().reason, reason);
    // The other two lines are read as if the faulty one were not there.
    QStringList vins;
    for (const BackupRecord& r : file.records())
        vins.append(r.vin());
    QStringList expected{u"VIN1"_s, u"VIN2"_s, u"VIN3"_s};
    expected.removeAt(at - 1);
    QCOMPARE(vins, expected);
}

void TestBackupFile::oneLineFiles_data()
{
    QTest::addColumn<int>("values");
    QTest::addColumn<bool>("lineEnd");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("incompleteLine");
    const int read = int(BackupFile::Status::Read);
    const int badFormat = int(BackupFile::Status::BadFormat);
    // With its line end a line is whole, whatever it holds.
    QTest::newRow("11 values, CR LF") << 11 << true << read << 1 << 0;
    QTest::newRow("30 values, CR LF") << 30 << true << read << 1 << 0;
    QTest::newRow("31 values, CR LF") << 31 << true << read << 1 << 0;
    QTest::newRow("10 values, CR LF") << 10 << true << badFormat << 0 << 0;
    // Without it, fewer values than the invoice software writes on every
    // line is a copy that stopped early: named, not refused as another format.
    QTest::newRow("11 values, no line end") << 11 << false << read << 0 << 1;
    QTest::newRow("30 values, no line end") << 30 << false << read << 0 << 1;
    QTest::newRow("31 values, no line end") << 31 << false << read << 1 << 0;
    QTest::newRow("32 values, no line end") << 32 << false << read << 1 << 0;
    // The format test stays: too few values for the format, cut or not.
    QTest::newRow("10 values, no line end") << 10 << false << badFormat << 0 << 1;
}

void TestBackupFile::oneLineFiles()
{
    QFETCH(int, values);
    QFETCH(bool, lineEnd);
    QFETCH(int, status);
    QFETCH(int, records);
    QFETCH(int, incompleteLine);
    QStringList v = BackupLines::invoiceValues(u"VIN1"_s, u"1"_s);
    while (v.size() < values)
        v.append(u"x"_s);
    QByteArray bytes = GbkCodec::encode(BackupLines::line(v.mid(0, values)));
    if (lineEnd)
        bytes += "\r\n";
    BackupFile file;
    QCOMPARE(int(file.readBytes(bytes)), status);
    QCOMPARE(file.recordCount(), records);
    if (status == int(BackupFile::Status::Read))
        QCOMPARE(file.incompleteLine(), incompleteLine);
    QCOMPARE(file.passedOverCount(), 0);
}

void TestBackupFile::encodingsAndCutShortFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("incompleteLine"); // 0: none
    QTest::addColumn<QString>("problem");

    const QString one = fullLine(u"VIN1"_s);
    const QString two = fullLine(u"VIN2"_s);
    const QByteArray gbk = BackupLines::fileBytes({one, two});
    const QByteArray utf8 = utf8Bytes({one, two});
    // The name is the 30th value; a copy that stopped inside it.
    const QByteArray cutGbk = gbk.left(gbk.lastIndexOf(GbkCodec::encode(Buyer)) + 2);
    const QByteArray cutGbkMidCharacter = gbk.left(gbk.lastIndexOf(GbkCodec::encode(Buyer)) + 3);
    const QByteArray cutUtf8MidCharacter = utf8.left(utf8.lastIndexOf(Buyer.toUtf8()) + 4);

    QTest::newRow("GBK") << gbk << int(BackupFile::Status::Read) << false << 2 << 0 << QString();
    QTest::newRow("UTF-8 with Chinese text")
        << utf8 << int(BackupFile::Status::Read) << true << 2 << 0 << QString();
    QTest::newRow("UTF-8 with a byte order mark")
        << QByteArray("\xEF\xBB\xBF") + utf8 << int(BackupFile::Status::Read) << true << 2 << 0 << QString();
    QTest::newRow("ASCII only, its date no date")
        << BackupLines::fileBytes({BackupLines::line(numbered(31))}) << int(BackupFile::Status::Read) << false
        << 0 << 0 << QString();
    QTest::newRow("no GBK lead byte 0xFF")
        << BackupLines::fileBytes({one}) + "2007-04-30\t\xFF\xFF" + BackupLines::fileBytes({two}).mid(10)
        << int(BackupFile::Status::BadEncoding) << false << 0 << 0 << BackupFile::encodingErrorText(2);
    QTest::newRow("GBK lead byte without its second byte")
        << BackupLines::fileBytes({one, two}) + QByteArray("\x81\t") + BackupLines::fileBytes({one})
        << int(BackupFile::Status::BadEncoding) << false << 0 << 0 << BackupFile::encodingErrorText(3);
    QTest::newRow("UTF-8 with a stray byte that is no GBK either")
        << utf8Bytes({one}) + "\xFF" + utf8Bytes({two}) << int(BackupFile::Status::BadEncoding) << false << 0
        << 0 << BackupFile::encodingErrorText(2);
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFE") + one.toUtf8() << int(BackupFile::Status::BadEncoding)
                            << false << 0 << 0 << BackupFile::encodingErrorText(1);
    QTest::newRow("last line cut inside the name")
        << cutGbk << int(BackupFile::Status::Read) << false << 1 << 2 << QString();
    QTest::newRow("last line cut inside a GBK character")
        << cutGbkMidCharacter << int(BackupFile::Status::Read) << false << 1 << 2 << QString();
    QTest::newRow("last line cut inside a UTF-8 character")
        << cutUtf8MidCharacter << int(BackupFile::Status::Read) << true << 1 << 2 << QString();
    QTest::newRow("last line cut to 10 values")
        << BackupLines::fileBytes({one}) + GbkCodec::encode(BackupLines::line(numbered(10)))
        << int(BackupFile::Status::Read) << false << 1 << 2 << QString();
    QTest::newRow("whole last line without its line end")
        << gbk.chopped(2) << int(BackupFile::Status::Read) << false << 2 << 0 << QString();
    QTest::newRow("blank last line without its line end")
        << gbk + "   " << int(BackupFile::Status::Read) << false << 2 << 0 << QString();
    // Cut inside the name, at a whole character: the name read would be
    // half the buyer's.
    QTest::newRow("the only line cut short") << GbkCodec::encode(one.left(one.lastIndexOf(Buyer) + 1))
                                             << int(BackupFile::Status::Read) << false << 0 << 1 << QString();
    QTest::newRow("the only line of 31 values cut inside a GBK character")
        << GbkCodec::encode(one + u"\t"_s + Buyer).chopped(1) << int(BackupFile::Status::Read) << false << 0
        << 1 << QString();
    QTest::newRow("the only line of 31 values cut inside a UTF-8 character")
        << (one + u"\t"_s + Buyer).toUtf8().chopped(1) << int(BackupFile::Status::Read) << false << 0 << 1
        << QString();
    QTest::newRow("lines ended by LF alone") << QByteArray(gbk).replace("\r\n", "\n")
                                             << int(BackupFile::Status::Read) << false << 2 << 0 << QString();
}

void TestBackupFile::encodingsAndCutShortFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(bool, utf8);
    QFETCH(int, records);
    QFETCH(int, incompleteLine);
    QFETCH(QString, problem);

    BackupFile file;
    QCOMPARE(int(file.readBytes(bytes)), status);
    QCOMPARE(file.problem(), problem);
    QCOMPARE(file.records().size(), records);
    QCOMPARE(file.recordCount(), records);
    QCOMPARE(file.incompleteLine(), incompleteLine);
    if (status != int(BackupFile::Status::BadEncoding))
        QCOMPARE(file.encoding() == BackupFile::Encoding::Utf8, utf8);
    // What is read is whole: the buyer never half there, never mojibake.
    for (const BackupRecord& r : file.records()) {
        QCOMPARE(r.value(u"ghdw"_s), Buyer);
        QCOMPARE(r.value(u"kprq"_s), u"20070430"_s);
    }
}

void TestBackupFile::controlCharactersAreRemoved_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("NUL") << u"LSV\u0000AA49J1"_s << u"LSVAA49J1"_s;
    QTest::newRow("backspace") << u"\bLSVAA49J1"_s << u"LSVAA49J1"_s;
    QTest::newRow("vertical tab and form feed") << u"LSV\u000BAA\u000C49J1"_s << u"LSVAA49J1"_s;
    QTest::newRow("escape and unit separator") << u"\u001BLSVAA\u001F49J1"_s << u"LSVAA49J1"_s;
    QTest::newRow("only controls") << u"\u0001\u0002"_s << u" "_s;
}

void TestBackupFile::controlCharactersAreRemoved()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QStringList v = BackupLines::invoiceValues(value, value);
    v[29] = value; // buyer
    v[13] = value; // model
    BackupFile file;
    QCOMPARE(file.readBytes(BackupLines::fileBytes({BackupLines::line(v)})), BackupFile::Status::Read);
    const BackupRecord r = file.records().value(0);
    for (const QString& field : {u"cjhm"_s, u"ghdw"_s, u"cpxh"_s, u"nsrsbh"_s})
        QCOMPARE(r.value(field), expected);
    const QString values = r.payload().remove(u'\n');
    for (const QChar c : values)
        QVERIFY2(c.unicode() >= 0x20, values.toUtf8().toPercentEncoding().constData());
    QCOMPARE(r.payload().split(u'\n').size(), 29);
}

void TestBackupFile::scanHandsOverRecordsAndStops()
{
    const QByteArray bytes =
        BackupLines::fileBytes({fullLine(u"VIN1"_s), QString(), fullLine(u"VIN2"_s), fullLine(u"VIN3"_s)});
    QBuffer device;
    device.setData(bytes);
    QVERIFY(device.open(QIODevice::ReadOnly));
    BackupFile file;
    QList<std::pair<int, QString>> seen;
    QCOMPARE(file.scan(device,
                       [&seen](const BackupRecord& r) {
                           seen.append({r.lineNumber, r.vin()});
                           return true;
                       }),
             BackupFile::Status::Read);
    const QList<std::pair<int, QString>> all = {{1, u"VIN1"_s}, {3, u"VIN2"_s}, {4, u"VIN3"_s}};
    QCOMPARE(seen, all);
    // Nothing is kept but what the visitor keeps.
    QVERIFY(file.records().isEmpty());

    // Read again from wherever the device stands; a visitor can stop it.
    seen.clear();
    file.scan(device, [&seen](const BackupRecord& r) {
        seen.append({r.lineNumber, r.vin()});
        return seen.size() < 2;
    });
    QCOMPARE(seen, all.mid(0, 2));
}

QTEST_GUILESS_MAIN(TestBackupFile)
#include "tst_backupfile.moc"
