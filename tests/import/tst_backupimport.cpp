/*
 * Runs BackupImport from start to finish against real stores. Each test writes a backup text file
 * into a fresh temporary directory and gives its path to a mock file chooser. It then runs the
 * import against a business store and a dealer store, and checks the result counts, the prompts
 * the mock prompt recorded, and the rows left in TaxValues. init builds both stores and the
 * importer before every test, and cleanup tears them down in reverse order, so no test sees
 * another's rows. The mock clock fixes the date that gets stored, and the lists-reload callback
 * counts reloads and checks that each one comes before the summary prompt.
 */
#include "import/BackupFile.h"
#include "import/BackupImport.h"
#include "import/DiskSpace.h"
#include "import/ImportSummary.h"
#include "platform/GbkCodec.h"
#include "platform/PlainText.h"
#include "platform/RegularFile.h"
#include "store/DBClass.h"
#include "store/EDBClass.h"
#include "tests/import/BackupLines.h"
#include "tests/import/RefusedInsert.h"
#include "tests/mock/MockClock.h"
#include "tests/mock/MockFileChooser.h"
#include "tests/mock/MockUserPrompt.h"
#include "tests/seats/TestBackend.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The tax numbers of the two dealers that init registers; a line built with one of them is matched
// to that dealer.
const QString NumberA = u"440100123456789"_s;
const QString NumberB = u"440100987654321"_s;
// Fed to MockClock, so the stored FillDate and RKRQ can be compared against a known day.
const QDate Today(2026, 12, 13);

// Builds the opening paragraph of the import's closing message for a given count; tests append
// further paragraphs after a blank CRLF line.
QString summary(int count)
{
    return u"    本次共导入 %1 条数据!!\r\n\r\n由于开票系统中的数据和本系统中的数据有差异,导入后请将数据完善后点击修改按钮!!!"_s
        .arg(count);
}

} // namespace

class TestBackupImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cancelInTheDialogDoesNothing();
    void storesOneDeclarationPerInvoice();
    void matchDealer_data();
    void matchDealer();
    void threeRecordsWithOneVinStoreOne();
    void vinInsideAStoredPayloadIsNotStored();
    void recordWithoutVinIsNotStored();
    void vinInAnEarlierLineIsNotStoredAgain_data();
    void vinInAnEarlierLineIsNotStoredAgain();
    void refusedFileStoresNothing_data();
    void refusedFileStoresNothing();
    void databasesThatDoNotOpen();
    void failedStoreIsReportedAndTheRunGoesOn();
    void stoppedRunStoresTheRestWhenRunAgain();
    void fileEncodings_data();
    void fileEncodings();
    void cutShortFileStoresItsWholeRecords();
    void controlCharactersNeverReachTheStore_data();
    void controlCharactersNeverReachTheStore();
    void fullDiskIsToldAsSuch();
    void fullDiskWhenTheDealersOpen();

private:
    // writeFile and writeBytes both write to the name the chooser proposes, so a second import in
    // the same test overwrites the first file; both return an empty path if writing fails.
    QString writeFile(const QStringList& lines);
    QString writeBytes(const QByteArray& bytes);
    // importBytes and import queue the written path as the chooser's next answer, then go through
    // run exactly as a clerk would.
    BackupImport::Result importBytes(const QByteArray& bytes);
    QString line(const QString& vin, const QString& number) const
    {
        return BackupLines::line(BackupLines::invoiceValues(vin, number));
    }
    BackupImport::Result import(const QStringList& lines);
    int rowCount();
    // Built from m_dir on every call, so it always points into the current test's directory.
    StoreLocation dealerStore() const { return TestBackend::location(m_dir->filePath(u"Enterprise.dbf"_s)); }

    // Holds the dealer store, the business store and the backup file; it must outlive m_business
    // and m_import, which is why cleanup resets it last.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DBClass> m_business;
    std::unique_ptr<BackupImport> m_import;
    MockClock m_clock{Today};
    MockUserPrompt m_prompt;
    MockFileChooser m_chooser;
    // Filled by SetIniData with the IDs given to the two dealers; compared against the stored EID.
    qint64 m_idA = 0;
    qint64 m_idB = 0;
    // Counts calls of the lists-reload callback; init sets it back to zero.
    int m_reloads = 0;
};

void TestBackupImport::init()
{
    // An empty string means the backend gave a fresh store; any text is its error.
    QCOMPARE(TestBackend::freshStore(), QString());
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    {
        // The scope closes the dealer store again before the importer opens it.
        EDBClass dealers(dealerStore());
        // Dealer A's codes carry blanks on purpose; other tests expect them back trimmed.
        QVERIFY(dealers.SetIniData(u"南方汽车"_s, u"广州"_s, u"020"_s, NumberA, u" 144010000 "_s, u"工行"_s,
                                   u"1"_s, u" 5210 "_s, u" 159 "_s, &m_idA));
        QVERIFY(dealers.SetIniData(u"北方汽车"_s, u"北京"_s, u"010"_s, NumberB, u"111010000"_s, u"建行"_s,
                                   u"2"_s, u"5211"_s, u"160"_s, &m_idB));
    }
    m_business = std::make_unique<DBClass>(TestBackend::location(m_dir->filePath(u"BizData.dbf"_s)));
    QVERIFY2(m_business->isConnected(), qPrintable(m_business->connectionError()));
    // The importer holds the business store, prompt and clock by reference, so it is created after
    // them and reset before them.
    m_import = std::make_unique<BackupImport>(*m_business, dealerStore(), m_prompt, m_clock);
    m_reloads = 0;
    // Runs inside run; it fails the test if the summary prompt has already been shown when the
    // lists reload.
    m_import->setListsReload([this] {
        // The lists are reloaded before the summary is shown.
        QVERIFY(m_prompt.texts().filter(u"本次共导入"_s).isEmpty());
        ++m_reloads;
    });
    // Leaves the prompt list empty, so each test's prompt checks see only what the import showed.
    m_prompt.clear();
}

void TestBackupImport::cleanup()
{
    // The importer goes first because it refers to m_business, and the store goes before the
    // directory that holds its file.
    m_import.reset();
    m_business.reset();
    m_dir.reset();
}

QString TestBackupImport::writeFile(const QStringList& lines)
{
    const QString path = m_dir->filePath(u"fp_bfhf.txt"_s);
    if (!BackupLines::write(path, BackupLines::fileBytes(lines)))
        return {};
    return path;
}

QString TestBackupImport::writeBytes(const QByteArray& bytes)
{
    const QString path = m_dir->filePath(u"fp_bfhf.txt"_s);
    return BackupLines::write(path, bytes) ? path : QString();
}

BackupImport::Result TestBackupImport::importBytes(const QByteArray& bytes)
{
    m_chooser.setNextFileName(writeBytes(bytes));
    return m_import->run(m_chooser);
}

BackupImport::Result TestBackupImport::import(const QStringList& lines)
{
    m_chooser.setNextFileName(writeFile(lines));
    return m_import->run(m_chooser);
}

int TestBackupImport::rowCount()
{
    // Returns -1 if the query fails, which no expected count will match.
    const auto rs = m_business->SelectRec(u"Select count(*) From TaxValues"_s);
    return rs ? rs->value(0).toInt() : -1;
}

void TestBackupImport::cancelInTheDialogDoesNothing()
{
    // No next file name is set, so the chooser answers as if cancelled; nothing may be prompted or
    // reloaded.
    const BackupImport::Result r = m_import->run(m_chooser);
    QCOMPARE(r.ending, BackupImport::Ending::Cancelled);
    QCOMPARE(m_chooser.lastCaption, u"请选择您要导入的文本文件"_s);
    QCOMPARE(m_chooser.lastProposedName, u"fp_bfhf.txt"_s);
    QCOMPARE(m_chooser.lastFilter, u"*.txt"_s);
    QVERIFY(m_prompt.shown.isEmpty());
    QCOMPARE(m_reloads, 0);
}

void TestBackupImport::storesOneDeclarationPerInvoice()
{
    QStringList a = BackupLines::invoiceValues(u"LSVAA49J132047951"_s, NumberA);
    // The empty tonnage is stored as DW "0", while the second line keeps its default and gives
    // "1.5".
    a[22] = QString(); // no tonnage
    // A rate written as a fraction comes out in the payload and in ZZSSL as "13%".
    a[4] = u"0.13"_s;
    const QString path = writeFile({BackupLines::line(a), line(u"LSVAA49J132047952"_s, NumberB)});
    // The chosen path is padded with blanks; the import succeeds only if run trims the name.
    m_chooser.setNextFileName(u"  "_s + path + u" "_s);
    const BackupImport::Result r = m_import->run(m_chooser);
    QCOMPARE(r.ending, BackupImport::Ending::Done);
    QCOMPARE(r.stored, 2);
    QCOMPARE(m_prompt.texts(), QStringList{summary(2)});
    QCOMPARE(m_prompt.shown.first().icon, UserPrompt::Icon::Information);
    QCOMPARE(m_prompt.shown.first().title, u"系统提示"_s);
    QCOMPARE(m_reloads, 1);

    std::optional<RecordSet> rs = m_business->SelectRec(u"Select * From TaxValues order by ID"_s);
    QVERIFY(rs);
    QCOMPARE(rs->recordCount(), 2);
    // The payload column holds 29 values joined by newlines, and the last one is empty.
    const QStringList places = rs->text(u"TaxValues"_s).split(u'\n');
    QCOMPARE(places.size(), 29);
    QCOMPARE(places.at(17), u"144010000"_s); // the dealer's codes, trimmed
    QCOMPARE(places.at(23), u"5210"_s);
    QCOMPARE(places.at(24), u"159"_s);
    QCOMPARE(places.at(18), u"13%"_s);
    QCOMPARE(places.at(20), u"0"_s);
    QCOMPARE(places.last(), QString());

    // Fields with no source value are stored as a single space; values such as "v12" come straight
    // from the generated line.
    const QList<std::pair<QString, QString>> columns = {
        {u"FillDate"_s, u"2026-12-13"_s},
        {u"EID"_s, QString::number(m_idA)},
        {u"NSRMC"_s, u"张三"_s},
        {u"ZJZL"_s, u" "_s},
        {u"ZJHM"_s, u"440101199001011234"_s},
        {u"NSRDZ"_s, u" "_s},
        {u"NSRDH"_s, u" "_s},
        {u"NSRYB"_s, u" "_s},
        {u"FKFS"_s, u" "_s},
        {u"KHYH"_s, u"v12"_s},
        {u"KHYHZH"_s, u"v13"_s},
        {u"KPRQ"_s, u"2007-04-30"_s},
        {u"FPHM"_s, u"v3"_s},
        {u"FPDM"_s, u"v2"_s},
        {u"JSHJ"_s, u"150000"_s},
        {u"ZZSSL"_s, u"13%"_s},
        {u"CLLB"_s, u"汽车"_s},
        {u"SCQYMC"_s, u" "_s},
        {u"FDJHM"_s, u"v20"_s},
        {u"CLPZ"_s, u" "_s},
        {u"CLSBH"_s, u"LSVAA49J132047951"_s},
        {u"CPXH"_s, u"v14"_s},
        {u"DW"_s, u"0"_s},
        {u"RKRQ"_s, u"2026-12-13"_s},
    };
    for (const auto& [column, value] : columns)
        QVERIFY2(rs->text(column) == value, qPrintable(column + u": "_s + rs->text(column)));
    // Rows are ordered by ID, so the second row is the line for dealer B.
    rs->moveNext();
    QCOMPARE(rs->value(u"EID"_s).toLongLong(), m_idB);
    QCOMPARE(rs->text(u"DW"_s), u"1.5"_s);
}

void TestBackupImport::matchDealer_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("dealer"); // 0 none, 1 A, 2 B
    QTest::newRow("whole number") << NumberB << 2;
    // A fragment of B's number still finds B, so a dealer is found when its number contains the
    // value, not only when the two are equal.
    QTest::newRow("part of a longer TaxerNo") << u"98765"_s << 2;
    QTest::newRow("empty matches the first dealer") << QString() << 1;
    QTest::newRow("no such number") << u"999999"_s << 0;
    // The last three rows show that % and _ are not treated as wildcards and that a quote does not
    // break the lookup; none of them finds a dealer.
    QTest::newRow("percent is literal") << u"4401%"_s << 0;
    QTest::newRow("underscore is literal") << u"44010_987654321"_s << 0;
    QTest::newRow("quote") << u"4401'00"_s << 0;
}

void TestBackupImport::matchDealer()
{
    QFETCH(QString, number);
    QFETCH(int, dealer);
    QStringList values = BackupLines::invoiceValues(u"LSVAA49J132047951"_s, number);
    // An empty value from the 27th on is skipped, so column 29 is empty only
    // when nothing follows it.
    if (number.isEmpty())
        values = values.mid(0, 29);
    const BackupImport::Result r = import({BackupLines::line(values)});
    QCOMPARE(r.stored, dealer == 0 ? 0 : 1);
    // The expected message is built by ImportSummary itself, so the comparison covers its exact
    // wording.
    ImportSummary expected;
    expected.stored = r.stored;
    if (dealer == 0) {
        // Not a word today: the clerk must add the dealer and import again.
        expected.unknownDealer = 1;
        expected.addUnknownSeller(number);
    }
    QCOMPARE(m_prompt.texts(), QStringList{expected.messageText()});
    if (dealer != 0) {
        const auto rs = m_business->SelectRec(u"Select EID From TaxValues"_s);
        QVERIFY(rs && !rs->atEnd());
        QCOMPARE(rs->value(0).toLongLong(), dealer == 1 ? m_idA : m_idB);
    }

    EDBClass dealers(dealerStore());
    BackupImport::Dealer match;
    // Called directly, matchDealer gives the same verdict as the import, and it returns dealer A's
    // codes trimmed.
    QCOMPARE(BackupImport::matchDealer(dealers, number, &match), dealer != 0);
    if (dealer == 1) {
        QCOMPARE(match.directorNo, u"144010000"_s);
        QCOMPARE(match.tradeNo, u"5210"_s);
        QCOMPARE(match.registNo, u"159"_s);
    }
}

void TestBackupImport::threeRecordsWithOneVinStoreOne()
{
    const QString vin = u"LSVAA49J132047951"_s;
    // The second and third lines repeat the VIN; both count as already stored even though the
    // third names dealer B, so repeats are judged by VIN alone.
    const BackupImport::Result r = import({line(vin, NumberA), line(vin, NumberA), line(vin, NumberB)});
    QCOMPARE(r.stored, 1);
    QCOMPARE(r.alreadyStored, 2);
    QCOMPARE(rowCount(), 1);
    QCOMPARE(m_prompt.lastText(), summary(1) + u"\r\n\r\n已经导入过的 2 条数据没有重复导入!!"_s);
}

void TestBackupImport::vinInsideAStoredPayloadIsNotStored()
{
    // Straight into the store: the text around the VIN need not be a whole payload.
    QCOMPARE(m_business->ExecNoQuery(u"Insert Into TaxValues (TaxValues, FillDate, EID) "
                                     "Values (?, #2026-01-01#, 99)"_s,
                                     {u"a\nxxLSVAA49J132047951yy\nb"_s}),
             QString());
    // The first VIN is found inside the payload written above, between other text, and counts as
    // stored; the second has a quote in it and is stored normally, so the row count is the manual
    // row plus one.
    const BackupImport::Result r =
        import({line(u"LSVAA49J132047951"_s, NumberA), line(u"LSVAA49J13204'952"_s, NumberA)});
    QCOMPARE(r.stored, 1);
    QCOMPARE(r.alreadyStored, 1);
    QCOMPARE(rowCount(), 2);
    QCOMPARE(m_prompt.lastText(), summary(1) + u"\r\n\r\n已经导入过的 1 条数据没有重复导入!!"_s);
}

void TestBackupImport::vinInAnEarlierLineIsNotStoredAgain_data()
{
    QTest::addColumn<QString>("engine"); // the first line's engine number
    QTest::addColumn<QString>("vin");    // the second line's VIN
    // Each row hides the second line's VIN in the first line's engine field: inside a longer
    // value, in other letter case, or as the front of a longer value.
    QTest::newRow("a VIN inside it") << u"E7LSVAA49J132047951"_s << u"LSVAA49J132047951"_s;
    QTest::newRow("in other letter case") << u"LSVAA49J132047951"_s << u"lsvaa49j132047951"_s;
    QTest::newRow("a VIN of another shape") << u"ENG 2047951X"_s << u"ENG 2047951"_s;
}

void TestBackupImport::vinInAnEarlierLineIsNotStoredAgain()
{
    // Both lines go to the store in one batch: the second counts as declared
    // once the first is stored, as when each was written on its own.
    QFETCH(QString, engine);
    QFETCH(QString, vin);
    QStringList first = BackupLines::invoiceValues(u"LSVAA49J130000001"_s, NumberA);
    first[19] = engine;
    // Only the first line is stored; the second and third both count as already stored, which a
    // search of the first line's payload alone would explain.
    const BackupImport::Result r = import({BackupLines::line(first), line(vin, NumberA), line(vin, NumberB)});
    QCOMPARE(r.stored, 1);
    QCOMPARE(r.alreadyStored, 2);
    QCOMPARE(rowCount(), 1);
}

void TestBackupImport::recordWithoutVinIsNotStored()
{
    // Both an empty VIN and a VIN of blanks are rejected, and each is reported with its line
    // number and its invoice number, v3.
    const BackupImport::Result r = import({line(QString(), NumberA), line(u"  "_s, NumberA)});
    QCOMPARE(r.stored, 0);
    QCOMPARE(rowCount(), 0);
    QCOMPARE(m_prompt.lastText(), summary(0) + u"\r\n\r\n有 2 行数据有误,没有导入!!\r\n"_s +
                                      u"第 1 行(发票号码 v3):"_s + ImportSummary::noVinText() + u"\r\n"_s +
                                      u"第 2 行(发票号码 v3):"_s + ImportSummary::noVinText());
}

void TestBackupImport::refusedFileStoresNothing_data()
{
    QTest::addColumn<QStringList>("badLine");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("message");
    const QStringList good = BackupLines::invoiceValues(u"VIN2"_s, NumberA);
    // Ten values is a format error shown with the Error icon; a first separator 32767 characters
    // in is refused as too long, with the Information icon.
    QTest::newRow("too few values") << good.mid(0, 10) << int(UserPrompt::Icon::Error)
                                    << BackupFile::formatErrorText();
    QTest::newRow("separator too far") << QStringList{QString(32767, u'a'), u"b"_s}
                                       << int(UserPrompt::Icon::Information) << BackupFile::lineTooLongText();
}

void TestBackupImport::refusedFileStoresNothing()
{
    QFETCH(QStringList, badLine);
    QFETCH(int, icon);
    QFETCH(QString, message);
    // A good line comes first, yet nothing is stored, so the file is checked as a whole before any
    // insert, and the lists are not reloaded.
    const BackupImport::Result r = import({line(u"VIN1"_s, NumberA), BackupLines::line(badLine)});
    QCOMPARE(r.ending, BackupImport::Ending::Refused);
    QCOMPARE(r.stored, 0);
    QCOMPARE(rowCount(), 0);
    QCOMPARE(m_prompt.texts(), QStringList{message});
    QCOMPARE(int(m_prompt.shown.first().icon), icon);
    QCOMPARE(m_reloads, 0);
}

void TestBackupImport::databasesThatDoNotOpen()
{
    const QString path = writeFile({line(u"VIN1"_s, NumberA)});

    // The dealer file cannot be made where its folder does not exist.
    BackupImport noDealers(*m_business, m_dir->filePath(u"missing/Enterprise.dbf"_s), m_prompt, m_clock);
    // importFile skips the chooser and takes the path directly.
    QCOMPARE(noDealers.importFile(path).ending, BackupImport::Ending::Refused);
    QCOMPARE(m_prompt.texts(), QStringList{u"数据库不存在或者被损坏!!!"_s});
    QCOMPARE(m_prompt.shown.first().icon, UserPrompt::Icon::Error);

    m_prompt.clear();
    // With the business store closed, the import shows one prompt with no icon, whose text comes
    // from businessUnopenedText applied to the store's own error.
    m_business->CloseDB();
    QCOMPARE(m_import->importFile(path).ending, BackupImport::Ending::Refused);
    QCOMPARE(m_prompt.shown.size(), 1);
    QCOMPARE(m_prompt.shown.first().icon, UserPrompt::Icon::None);
    QCOMPARE(m_prompt.shown.first().title, u"Vardeck"_s);
    // The system's sentence first, the store's own words after it.
    QCOMPARE(m_prompt.shown.first().text, BackupImport::businessUnopenedText(m_business->connectionError()));
    // The store's error must be non-empty, or the comparison above would not show that it is
    // included.
    QVERIFY(!m_business->connectionError().isEmpty());

    m_prompt.clear();
    // A missing file is reported with the same format error as a malformed one.
    QCOMPARE(m_import->importFile(m_dir->filePath(u"no-such-file.txt"_s)).ending,
             BackupImport::Ending::Refused);
    QCOMPARE(m_prompt.texts(), QStringList{BackupFile::formatErrorText()});

    // A pipe is refused at once, not waited on, and the clerk reads the
    // system's message alone, no warning of Qt's.
    const QString fifo = m_dir->filePath(u"pipe.txt"_s);
    // mkfifo makes a named pipe and returns 0 on success; opening a pipe for reading can block
    // until a writer appears.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    m_prompt.clear();
    // With a pattern that matches everything, any Qt warning from here to the end of the test
    // fails it.
    QTest::failOnWarning(QRegularExpression(u".*"_s));
    QCOMPARE(m_import->importFile(fifo).ending, BackupImport::Ending::Refused);
    QCOMPARE(m_prompt.texts(), QStringList{RegularFile::notRegularText(fifo)});
}

void TestBackupImport::failedStoreIsReportedAndTheRunGoesOn()
{
    // Makes the store refuse any insert whose CLSBH is REFUSED; an empty string means this was set
    // up. The checks below expect the refusal's text to contain "disk full".
    QCOMPARE(refuseInsertsOf(*m_business, u"CLSBH"_s, u"REFUSED"_s), QString());

    // The middle line fails, yet the third is still stored. An Error prompt about the failure
    // comes before the summary.
    const BackupImport::Result r = import(
        {line(u"VIN00000001"_s, NumberA), line(u"REFUSED"_s, NumberA), line(u"VIN00000003"_s, NumberB)});
    QCOMPARE(r.stored, 2);
    QCOMPARE(r.failed, 1);
    QCOMPARE(rowCount(), 2);
    QCOMPARE(m_prompt.shown.size(), 2);
    QCOMPARE(m_prompt.shown.at(0).icon, UserPrompt::Icon::Error);
    QVERIFY(m_prompt.shown.at(0).text.startsWith(u"有 1 条数据没有保存成功"_s));
    QVERIFY(m_prompt.shown.at(0).text.contains(u"disk full"_s));
    QCOMPARE(m_prompt.shown.at(1).text, summary(2) + u"\r\n\r\n有 1 条数据没有保存成功!!"_s);
}

void TestBackupImport::stoppedRunStoresTheRestWhenRunAgain()
{
    // Enough records for more than one batch.
    QStringList lines;
    // Builds 600 distinct VINs from zero-padded indices, so index 5 gives LSVAA49J100000005; the
    // dealers alternate.
    for (int i = 0; i < 600; ++i)
        lines.append(line(u"LSVAA49J1%1"_s.arg(i, 8, 10, QChar(u'0')), i % 2 ? NumberA : NumberB));
    QList<std::pair<int, int>> progress;
    m_import->setProgress([&progress](int done, int total) {
        progress.append({done, total});
        // Returning false asks the import to stop.
        return false; // the clerk stops it at the first report
    });
    BackupImport::Result r = import(lines);
    // There is exactly one report, and done lies strictly between 0 and 600, so the stop came
    // after some of the lines were stored but not all.
    QCOMPARE(progress.size(), 1);
    const int done = progress.first().first;
    QCOMPARE(progress.first().second, 600);
    QVERIFY(done > 0 && done < 600);
    QVERIFY(r.stopped);
    QCOMPARE(r.stored, done);
    QCOMPARE(rowCount(), done);
    // Said so, with what is left: the lines after the last one stored.
    QCOMPARE(r.linesNotRead, 600 - done);
    QCOMPARE(m_prompt.lastText(),
             summary(done) +
                 u"\r\n\r\n导入被中止,还有 %1 行没有读取,请重新导入此文件(已导入的数据不会重复导入)!!"_s.arg(
                     600 - done));

    // An empty callback turns progress off. The second run stores only what is left, and the
    // distinct count shows that no VIN was stored twice.
    m_import->setProgress({});
    m_prompt.clear();
    r = import(lines);
    QCOMPARE(r.stored, 600 - done);
    QCOMPARE(r.alreadyStored, done);
    QCOMPARE(rowCount(), 600);
    const auto rs = m_business->SelectRec(u"Select count(distinct CLSBH) From TaxValues"_s);
    QVERIFY(rs);
    QCOMPARE(rs->value(0).toInt(), 600);
}

void TestBackupImport::fileEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("message");
    const QString a = line(u"LSVAA49J132047951"_s, NumberA);
    const QString b = line(u"LSVAA49J132047952"_s, NumberB);
    // The same two lines as UTF-8 with CRLF endings.
    QByteArray utf8 = a.toUtf8() + "\r\n" + b.toUtf8() + "\r\n";
    QTest::newRow("GBK") << BackupLines::fileBytes({a, b}) << 2 << summary(2);
    QTest::newRow("UTF-8") << utf8 << 2 << summary(2);
    QTest::newRow("not GBK on line 2")
        << BackupLines::fileBytes({a}) + QByteArray("\x80\xFF\t") + BackupLines::fileBytes({b}) << 0
        << BackupFile::encodingErrorText(2);
}

void TestBackupImport::fileEncodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, stored);
    QFETCH(QString, message);
    const BackupImport::Result r = importBytes(bytes);
    QCOMPARE(r.stored, stored);
    QCOMPARE(rowCount(), stored);
    QCOMPARE(m_prompt.texts(), QStringList{message});
    // Only the refused row expects nothing stored; it must end Refused and show a Warning.
    if (stored == 0) {
        QCOMPARE(r.ending, BackupImport::Ending::Refused);
        QCOMPARE(m_prompt.shown.first().icon, UserPrompt::Icon::Warning);
        return;
    }
    // Read in its own encoding, never as mojibake.
    const auto rs = m_business->SelectRec(u"Select NSRMC, TaxValues From TaxValues"_s);
    QVERIFY(rs && !rs->atEnd());
    QCOMPARE(rs->text(u"NSRMC"_s), u"张三"_s);
    // Field 3 of the payload holds the buyer's name, decoded in the file's own encoding.
    QCOMPARE(rs->text(u"TaxValues"_s).split(u'\n').at(3), u"张三"_s);
}

void TestBackupImport::cutShortFileStoresItsWholeRecords()
{
    const QStringList lines = {line(u"LSVAA49J132047951"_s, NumberA), line(u"LSVAA49J132047952"_s, NumberA),
                               line(u"LSVAA49J132047953"_s, NumberB)};
    const QByteArray whole = BackupLines::fileBytes(lines);
    // The copy stopped after the first character of the last buyer's name.
    const QByteArray cut = whole.left(whole.lastIndexOf(GbkCodec::encode(u"张三"_s)) + 2);
    BackupImport::Result r = importBytes(cut);
    QCOMPARE(r.ending, BackupImport::Ending::Done);
    QCOMPARE(r.stored, 2);
    // The cut third line is reported by its number and left out, while the first two are stored.
    QCOMPARE(r.incompleteLine, 3);
    QCOMPARE(m_prompt.texts(), QStringList{summary(2) + u"\r\n\r\n"_s + BackupFile::incompleteLineText(3)});
    QVERIFY(m_prompt.lastText().contains(u"第 3 行"_s));
    // No stored row has any buyer other than the full name, so no cut-short value reached the
    // store.
    const auto rs = m_business->SelectRec(u"Select count(*) From TaxValues Where NSRMC <> '张三'"_s);
    QVERIFY(rs);
    QCOMPARE(rs->value(0).toInt(), 0);

    // Once the copy is whole, the rest comes in.
    m_prompt.clear();
    r = importBytes(whole);
    QCOMPARE(r.stored, 1);
    QCOMPARE(r.incompleteLine, 0);
    QCOMPARE(m_prompt.texts(), QStringList{summary(1) + u"\r\n\r\n已经导入过的 2 条数据没有重复导入!!"_s});
    QCOMPARE(rowCount(), 3);
}

void TestBackupImport::controlCharactersNeverReachTheStore_data()
{
    QTest::addColumn<QString>("vin");
    QTest::addColumn<QString>("buyer");
    // Each row puts invisible or control characters into both the VIN and the buyer; the imported
    // values must come out without them.
    QTest::newRow("NUL") << u"LSVAA49J1\u000032047951"_s << u"张\u0000三"_s;
    QTest::newRow("backspace") << u"\bLSVAA49J132047951"_s << u"张三\b"_s;
    QTest::newRow("other C0") << u"LSVAA49J13204795\u001F1"_s << u"\u0001张\u000B三\u001B"_s;
    // Only a UTF-8 file can hold the rest.
    QTest::newRow("C1 controls") << u"LSVAA49J1\u008532047951"_s << u"张\u0080三\u009F"_s;
    QTest::newRow("bidi override and isolate") << u"\u202ELSVAA49J132047951\u202C"_s << u"\u2066张三\u2069"_s;
    QTest::newRow("line and paragraph separators") << u"LSVAA49J132047951\u2028"_s << u"张\u2029三"_s;
    QTest::newRow("byte order mark inside") << u"LSVAA49J13\uFEFF2047951"_s << u"张三\uFEFF"_s;
    QTest::newRow("zero-width characters") << u"LSVAA\u200B49J132047951"_s << u"张\u200C\u200D三\u2060"_s;
    QTest::newRow("direction marks") << u"LSVAA49J132047951\u200F"_s << u"\u200E张三"_s;
}

void TestBackupImport::controlCharactersNeverReachTheStore()
{
    QFETCH(QString, vin);
    QFETCH(QString, buyer);
    QStringList values = BackupLines::invoiceValues(vin, NumberA);
    // The buyer's text goes into two fields, which are checked below as NSRMC and CPXH.
    values[29] = buyer;
    values[13] = buyer; // model
    const QString text = BackupLines::line(values);
    // GBK is used when it can hold the text; otherwise the file is written as UTF-8 with a CRLF
    // ending.
    const bool gbk = GbkCodec::canEncode(text);
    QCOMPARE(importBytes(gbk ? BackupLines::fileBytes({text}) : text.toUtf8() + "\r\n").stored, 1);
    const auto rs = m_business->SelectRec(u"Select CLSBH, NSRMC, CPXH, TaxValues From TaxValues"_s);
    QVERIFY(rs && !rs->atEnd());
    QCOMPARE(rs->text(u"CLSBH"_s), u"LSVAA49J132047951"_s);
    QCOMPARE(rs->text(u"NSRMC"_s), u"张三"_s);
    QCOMPARE(rs->text(u"CPXH"_s), u"张三"_s);
    QString payload = rs->text(u"TaxValues"_s);
    // The payload must still have 29 fields. Newlines are removed after that count because they
    // separate fields, and then every remaining character is checked.
    QCOMPARE(payload.split(u'\n').size(), 29);
    payload.remove(u'\n');
    for (const QChar c : std::as_const(payload))
        QVERIFY2(!PlainText::isInvisible(c.unicode()), qPrintable(PlainText::codePointName(c)));

    // The same vehicle, written plainly, is found declared.
    m_prompt.clear();
    // The plain VIN counts as already stored, which shows that the VIN was cleaned before the
    // duplicate check and before storing.
    QCOMPARE(import({line(u"LSVAA49J132047951"_s, NumberA)}).stored, 0);
    QCOMPARE(rowCount(), 1);
}

void TestBackupImport::fullDiskIsToldAsSuch()
{
    if (TestBackend::onServer())
        QSKIP("the server's disk is the server's: its own error text tells");
    // The store may not grow: once its pages are full, every insert fails as
    // on a full disk.
    QCOMPARE(m_business->ExecNoQuery(u"PRAGMA max_page_count = 1"_s), QString());
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines.append(line(u"LSVAA49J1%1"_s.arg(i, 8, 10, QChar(u'0')), NumberA));
    // Every line is either stored or failed. The first of the two prompts is the Error prompt,
    // which must end with the full-disk text.
    const BackupImport::Result r = import(lines);
    QVERIFY(r.failed > 0);
    QCOMPARE(r.stored + r.failed, 300);
    QCOMPARE(rowCount(), r.stored);
    QCOMPARE(m_prompt.shown.size(), 2);
    QCOMPARE(m_prompt.shown.first().icon, UserPrompt::Icon::Error);
    QVERIFY2(m_prompt.shown.first().text.endsWith(DiskSpace::fullText()),
             qPrintable(m_prompt.shown.first().text));
}

void TestBackupImport::fullDiskWhenTheDealersOpen()
{
    // A disk of its own, filled to the last byte.
    QTemporaryDir mount;
    QVERIFY(mount.isValid());
    // Mounts a 2 MB tmpfs; mount returns non-zero without root, and the test is skipped.
    if (QProcess::execute(u"mount"_s,
                          {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=2m"_s, u"tmpfs"_s, mount.path()}) != 0)
        QSKIP("mounting a small disk needs root");
    // The guard unmounts on every exit, including the early return of a failed QVERIFY.
    auto unmount = qScopeGuard([&mount] { QProcess::execute(u"umount"_s, {mount.path()}); });
    const QString dealerFile = QDir(mount.path()).filePath(u"Enterprise.dbf"_s);
    const QString bizFile = QDir(mount.path()).filePath(u"BizData.dbf"_s);
    {
        EDBClass dealers(dealerFile);
        QVERIFY(dealers.SetIniData(u"南方汽车"_s, u"广州"_s, u"020"_s, NumberA, u"144010000"_s, u"工行"_s,
                                   u"1"_s, u"5210"_s, u"159"_s));
    }
    // The backup file goes into m_dir, not onto the small disk, so it can still be written and
    // read.
    const QString path = writeFile({line(u"LSVAA49J132047951"_s, NumberA)});
    {
        // The business store is opened before the disk fills, so its connection already exists.
        DBClass business(bizFile);
        QVERIFY(business.isConnected());
        QFile filler(QDir(mount.path()).filePath(u"filler"_s));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        // Writes 4 KB blocks until a write or flush falls short, which leaves the disk with no
        // free space.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();

        // The dealer store is opened only now, on the full disk. The first prompt must name the
        // full disk rather than show the general dealer-database error.
        BackupImport import(business, dealerFile, m_prompt, m_clock);
        const BackupImport::Result r = import.importFile(path);
        QCOMPARE(r.stored, 0);
        QVERIFY(!m_prompt.texts().isEmpty());
        QVERIFY2(m_prompt.texts().first().contains(DiskSpace::fullText()),
                 qPrintable(m_prompt.texts().join(u'|')));
        QVERIFY(!m_prompt.texts().contains(BackupImport::dealerDatabaseErrorText()));
    }
}

QTEST_GUILESS_MAIN(TestBackupImport)
#include "tst_backupimport.moc"
