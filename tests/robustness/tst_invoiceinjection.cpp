// Hostile texts in the invoice software's database, read through a real ODBC
// data source: as the seller's name that finds the dealer there and as the
// invoice's values. Each declaration stores exactly what the invoice row
// holds, or the run stores nothing and says so; no other row changes.
#include "import/ImportText.h"
#include "import/InvoiceConnection.h"
#include "import/InvoiceImport.h"
#include "import/InvoicePayload.h"
#include "platform/GbkCodec.h"
#include "store/DBClass.h"
#include "tests/import/InvoiceDatabase.h"
#include "tests/mock/MockClock.h"
#include "tests/mock/MockUserPrompt.h"
#include "tests/platform/OdbcFixture.h"
#include "tests/robustness/HostileText.h"
#include "tests/robustness/StoreDigest.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString DataSource = u"robustness_invoice"_s;
const QString DealerNumber = u"440100123456789"_s;
constexpr qint64 DealerId = 7;

} // namespace

class TestInvoiceInjection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sellerNameAndInvoiceValues_data();
    void sellerNameAndInvoiceValues();

private:
    QString bizFile() const { return m_dir->filePath(u"BizData.dbf"_s); }

    OdbcFixture m_odbc;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DBClass> m_business;
    MockClock m_clock{QDate::currentDate()};
    MockUserPrompt m_prompt;
};

void TestInvoiceInjection::initTestCase()
{
    QVERIFY(m_odbc.isValid());
    m_odbc.setUserDataSources({DataSource});
}

void TestInvoiceInjection::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_business = std::make_unique<DBClass>(bizFile());
    QVERIFY(m_business->isConnected());
    // A neighbour that must come through untouched.
    FieldTable row;
    row.append(u"TaxValues"_s, QStringList(29, u"x'%_"_s).join(u'\n'));
    row.append(u"FillDate"_s, u"2007-05-01"_s);
    row.append(u"EID"_s, u"1"_s);
    row.appendSpare();
    qint64 id = 0;
    QCOMPARE(m_business->InsertRecRID(u"TaxValues"_s, row, u"ID"_s, id), QString());
    m_prompt.clear();
}

void TestInvoiceInjection::cleanup()
{
    m_business.reset();
    m_dir.reset();
}

void TestInvoiceInjection::sellerNameAndInvoiceValues_data()
{
    QTest::addColumn<QString>("text");
    for (const HostileText::Case& c : HostileText::cases())
        QTest::newRow(c.name) << c.text;
    // What a damaged record of the invoice software may hold.
    QTest::newRow("import: NUL inside") << u"张\u0000三'; --"_s;
    QTest::newRow("import: line breaks") << u"张\r\n三\n"_s;
    QTest::newRow("import: C0 controls") << u"\b张\u0001\u001B三\u001F"_s;
    QTest::newRow("import: lone surrogate") << QString(u"张"_s + QChar(0xD800) + u"三"_s);
}

void TestInvoiceInjection::sellerNameAndInvoiceValues()
{
    QFETCH(QString, text);
    InvoiceDatabase::Invoice invoice;
    invoice.kprq = QDate::currentDate();
    invoice.cjhm = u"LSVINJ00000000001"_s;
    invoice.nsrsbh = DealerNumber;
    invoice.ghdw = text;
    invoice.dz = text;
    invoice.cpxh = text;
    {
        InvoiceDatabase invoices(m_odbc.databaseFile());
        QVERIFY2(invoices.isValid(), qPrintable(invoices.lastError()));
        QVERIFY(invoices.addDealer(u"另一家汽车公司"_s, u"440100999999999"_s));
        QVERIFY(invoices.addDealer(text, DealerNumber));
        QVERIFY2(invoices.addInvoice(invoice), qPrintable(invoices.lastError()));
    }
    const QByteArray before = StoreDigest::of(bizFile(), u"TaxValues"_s);

    InvoiceConnection connection;
    QVERIFY2(connection.open(DataSource, InvoiceLogin()), qPrintable(connection.lastError()));
    InvoiceImport import(*m_business, m_prompt, m_clock);
    const InvoiceImport::Outcome outcome = import.importFrom(connection, DealerId, text);

    // No text of an invoice stops the run: it is stored, or passed over and told.
    QVERIFY(!outcome.failed);
    if (outcome.stored == 0) {
        // Nothing stored: the invoice's text cannot be stored, or the seller was not found.
        if (!m_prompt.shown.isEmpty()) {
            QCOMPARE(m_prompt.shown.size(), 1);
            QVERIFY(m_prompt.lastText().startsWith(InvoiceImport::faultsText({})));
            QVERIFY(m_prompt.lastText().contains(u"00012345"_s));
        }
        QCOMPARE(StoreDigest::of(bizFile(), u"TaxValues"_s), before);
        // A text longer than any field of the declaration is refused too.
        QVERIFY2(!GbkCodec::canEncode(text) || text.contains(QChar(0)) ||
                     ImportText::isTooLong(ImportText::clean(text).trimmed()),
                 "an invoice of a text the invoice software can hold was not imported");
        return;
    }
    QCOMPARE(outcome.stored, 1);
    QVERIFY(m_prompt.shown.isEmpty());
    const auto rs = m_business->SelectRec(u"Select max(ID) From TaxValues"_s);
    QVERIFY(rs && !rs->atEnd());
    const qint64 id = rs->value(0).toLongLong();

    // The payload is the one the row's values make, read past the driver.
    QVariantHash row;
    row[u"jddm"_s] = invoice.jddm;
    row[u"jdhm"_s] = invoice.jdhm;
    row[u"kprq"_s] = invoice.kprq.toDate().toString(u"yyyy-MM-dd"_s);
    row[u"ghdw"_s] = invoice.ghdw;
    row[u"sfzhm"_s] = invoice.sfzhm;
    row[u"fdjhm"_s] = invoice.fdjhm;
    row[u"cjhm"_s] = invoice.cjhm;
    row[u"jshj"_s] = invoice.jshj;
    row[u"nsrsbh"_s] = invoice.nsrsbh;
    row[u"dz"_s] = invoice.dz;
    row[u"dh"_s] = invoice.dh;
    row[u"zgswjg_dm"_s] = invoice.zgswjg_dm;
    row[u"zzssl"_s] = invoice.zzssl;
    row[u"cpxh"_s] = invoice.cpxh;
    row[u"dw"_s] = invoice.dw;
    row[u"xcrs"_s] = invoice.xcrs;
    row[u"cllx"_s] = invoice.cllx;
    const QString stored = StoreDigest::value(bizFile(), u"TaxValues"_s, u"TaxValues"_s, id).toString();
    QCOMPARE(stored, InvoicePayload::invoice(row, DealerNumber).payload);
    // 29 values, none holding a control character.
    QCOMPARE(stored.split(u'\n').size(), 29);
    const QString values = QString(stored).remove(u'\n');
    for (const QChar c : values)
        QVERIFY(c.unicode() >= 0x20);
    QCOMPARE(StoreDigest::value(bizFile(), u"TaxValues"_s, u"EID"_s, id).toLongLong(), DealerId);
    QCOMPARE(StoreDigest::of(bizFile(), u"TaxValues"_s, {id}), before);
}

QTEST_GUILESS_MAIN(TestInvoiceInjection)
#include "tst_invoiceinjection.moc"
