// Outside text meets the stores: the dealer editor, the declaration window
// (add, modify, search, VIN) and the backup-file import. Each text is either
// stored and read back exactly as given, or refused with a message; no other
// row of either database changes.
#include "declaration/FormBinding.h"
#include "import/BackupImport.h"
#include "platform/GbkCodec.h"
#include "platform/PlainText.h"
#include "selvane/DealerEditor.h"
#include "tests/declaration/RecordsFixture.h"
#include "tests/import/BackupLines.h"
#include "tests/robustness/HostileText.h"
#include "tests/robustness/StoreDigest.h"

#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString TaxerNo = u"440100123456789"_s;

// The nine editor values of a dealer that passes the editor's checks.
QStringList validDealer(const QString& name)
{
    return {name,          u"广州市天河路1号"_s,  u"02012345678"_s, TaxerNo, u"144010000"_s,
            u"工商银行"_s, u"6222000011112222"_s, u"5210"_s,        u"159"_s};
}

void addHostileRows()
{
    QTest::addColumn<QString>("text");
    for (const HostileText::Case& c : HostileText::cases())
        QTest::newRow(c.name) << c.text;
}

// What was shown last; a refusal must say something.
bool saidSomething(const MockUserPrompt& prompt)
{
    return !prompt.shown.isEmpty() && !prompt.lastText().trimmed().isEmpty();
}

} // namespace

class TestInjection : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dealerEditor_data() { addHostileRows(); }
    void dealerEditor();
    void dealerStoreAllColumns_data() { addHostileRows(); }
    void dealerStoreAllColumns();
    void declarationAddSearchModify_data() { addHostileRows(); }
    void declarationAddSearchModify();
    void vin_data() { addHostileRows(); }
    void vin();
    void backupFileValues_data() { addHostileRows(); }
    void backupFileValues();
    void backupSellerNumberMatchesOnlyItself_data() { addHostileRows(); }
    void backupSellerNumberMatchesOnlyItself();

private:
    QString bizFile() const { return m_fx->dir.filePath(u"BizData.dbf"_s); }
    QString entFile() const { return m_fx->dir.filePath(u"Enterprise.dbf"_s); }
    QByteArray bizDigest(const QSet<qint64>& except = {}) const
    {
        return StoreDigest::of(bizFile(), u"TaxValues"_s, except);
    }
    QByteArray entDigest(const QSet<qint64>& except = {}) const
    {
        return StoreDigest::of(entFile(), u"Enterprise"_s, except);
    }
    QString storedPayloadValue(qint64 id, int position) const
    {
        const QString payload = StoreDigest::value(bizFile(), u"TaxValues"_s, u"TaxValues"_s, id).toString();
        return payload.split(u'\n').value(position - 1);
    }

    std::unique_ptr<RecordsFixture> m_fx;
};

void TestInjection::init()
{
    m_fx = std::make_unique<RecordsFixture>();
    QVERIFY(m_fx->dir.isValid());
    // Neighbours whose rows must come through untouched.
    QVERIFY(m_fx->addDeclaration(u"张三"_s, sampleVin(1)) > 0);
    QVERIFY(m_fx->addDeclaration(u"李四%_'"_s, sampleVin(2)) > 0);
    QVERIFY(m_fx->dealers.SetIniData(u"乙汽车公司"_s, u"北京"_s, u"010"_s, u"110108000000001"_s,
                                     u"111010800"_s, u"建行"_s, u"2"_s, u"5261"_s, u"110"_s));
    m_fx->prompt.clear();
}

void TestInjection::cleanup()
{
    m_fx.reset();
}

void TestInjection::dealerEditor()
{
    QFETCH(QString, text);
    const QByteArray biz = bizDigest();
    const QByteArray ent = entDigest();

    DealerEditor editor(entFile(), m_fx->prompt);
    QStringList values = validDealer(text);
    values[1] = text; // the address as well
    editor.setColumnValues(values);
    qint64 id = 0;
    const bool added = editor.addDealer(nullptr, &id);
    if (!added) {
        editor.reportStoreFailure();
        QVERIFY2(saidSomething(m_fx->prompt), "refused without a message");
        QCOMPARE(entDigest(), ent);
        QCOMPARE(bizDigest(), biz);
        return;
    }
    QVERIFY(id > 0);
    QCOMPARE(StoreDigest::value(entFile(), u"Enterprise"_s, u"Name"_s, id).toString(), text);
    QCOMPARE(StoreDigest::value(entFile(), u"Enterprise"_s, u"Address"_s, id).toString(), text);
    QCOMPARE(entDigest({id}), ent);

    // The editor finds the dealer again and changes it in place.
    editor.showDealer(QString::number(id));
    QCOMPARE(editor.columnValues(), values);
    values[5] = text + u"银行"_s;
    editor.setColumnValues(values);
    editor.setCurrentDealerId(id);
    QVERIFY(editor.modifyDealer());
    QCOMPARE(StoreDigest::value(entFile(), u"Enterprise"_s, u"bankName"_s, id).toString(), values[5]);
    QCOMPARE(entDigest({id}), ent);
    QCOMPARE(bizDigest(), biz);
}

void TestInjection::dealerStoreAllColumns()
{
    QFETCH(QString, text);
    const QByteArray biz = bizDigest();
    const QByteArray ent = entDigest();
    static const QStringList columns = {u"Name"_s,    u"Address"_s,    u"Telephone"_s,
                                        u"TaxerNo"_s, u"DirectorNo"_s, u"bankName"_s,
                                        u"bankNo"_s,  u"TradeNo"_s,    u"RegistNo"_s};

    EDBClass store(entFile(), &m_fx->prompt);
    qint64 id = 0;
    const QString name = text + u"公司"_s; // not blank, so not a duplicate of nothing
    if (!store.SetIniData(name, text, text, text, text, text, text, text, text, &id)) {
        QVERIFY2(store.lastIniOutcome() == EDBClass::IniOutcome::Duplicate || !store.GetErrInfo().isEmpty(),
                 "refused without a reason");
        QCOMPARE(entDigest(), ent);
        return;
    }
    QCOMPARE(StoreDigest::value(entFile(), u"Enterprise"_s, u"Name"_s, id).toString(), name);
    for (const QString& column : columns.mid(1))
        QCOMPARE(StoreDigest::value(entFile(), u"Enterprise"_s, column, id).toString(), text);
    QCOMPARE(entDigest({id}), ent);

    // A second dealer with the same name is refused; the first stays as it
    // was. (Stored names are compared untrimmed: one with blanks around it
    // is matched by nothing typed.)
    if (name == name.trimmed()) {
        const QByteArray afterAdd = entDigest();
        QVERIFY(!store.SetIniData(name, u"x"_s, u"1"_s, u"x"_s, u"x"_s, u"x"_s, u"x"_s, u"x"_s, u"x"_s));
        QCOMPARE(store.lastIniOutcome(), EDBClass::IniOutcome::Duplicate);
        QCOMPARE(entDigest(), afterAdd);
    }

    QVERIFY(store.ModifyIniData(name, u"新地址"_s, text, text, text, text, text, text, text, id));
    QCOMPARE(store.lastIniOutcome(), EDBClass::IniOutcome::Done);
    QCOMPARE(StoreDigest::value(entFile(), u"Enterprise"_s, u"Address"_s, id).toString(), u"新地址"_s);
    QCOMPARE(entDigest({id}), ent);

    QVERIFY(store.DeleteRec(u"Enterprise"_s, u"ID"_s, id).isEmpty());
    QCOMPARE(entDigest(), ent);
    QCOMPARE(bizDigest(), biz);
}

void TestInjection::declarationAddSearchModify()
{
    QFETCH(QString, text);
    const QByteArray biz = bizDigest();
    const QByteArray ent = entDigest();
    const int rows = m_fx->rowCount();

    // The payload holds a typed text without line breaks and outer blanks,
    // in capitals; exactly that must come back.
    const QString shown = FormBinding::payloadText(text);

    const qint64 id = m_fx->addDeclaration(text, sampleVin(3));
    if (m_fx->rowCount() == rows) {
        QVERIFY2(saidSomething(m_fx->prompt), "refused without a message");
        QCOMPARE(bizDigest(), biz);
        QCOMPARE(entDigest(), ent);
        return;
    }
    QVERIFY(id > 0);
    QCOMPARE(storedPayloadValue(id, 4), shown);
    QCOMPARE(bizDigest({id}), biz);

    // The search box finds it by the buyer's name, and only by what it holds.
    m_fx->form.records().LoadAllList();
    m_fx->form.records().queryBox().setText(shown);
    m_fx->owners.shown.clear();
    m_fx->owners.setNextChoice(id);
    m_fx->form.records().QueryRecord();
    if (!shown.isEmpty()) {
        QCOMPARE(m_fx->owners.shown.size(), 1);
        bool found = false;
        for (const OwnerChooser::Line& line : m_fx->owners.shown.first())
            found = found || line.id == id;
        QVERIFY2(found, "the search did not find the stored buyer");
        QCOMPARE(m_fx->model().text(u"ghdw"_s), shown);
    }

    // Modify: the address takes the text too; the row stays the same row.
    m_fx->model().setCurRecId(id);
    m_fx->model().setText(u"ghdw"_s, text);
    m_fx->model().setText(u"dz"_s, text);
    m_fx->prompt.clear();
    m_fx->form.records().ModifyDeclaration();
    if (storedPayloadValue(id, 14) != shown)
        QVERIFY2(saidSomething(m_fx->prompt), "modify refused without a message");
    QCOMPARE(storedPayloadValue(id, 4), shown);
    QCOMPARE(m_fx->rowCount(), rows + 1);
    QCOMPARE(bizDigest({id}), biz);
    QCOMPARE(entDigest(), ent);
}

void TestInjection::vin()
{
    QFETCH(QString, text);
    const QByteArray biz = bizDigest();
    const int rows = m_fx->rowCount();

    const QString shown = FormBinding::payloadText(text);
    const qint64 id = m_fx->addDeclaration(u"王五"_s, text);
    if (m_fx->rowCount() == rows) {
        QVERIFY2(saidSomething(m_fx->prompt), "refused without a message");
        QCOMPARE(bizDigest(), biz);
        return;
    }
    QCOMPARE(storedPayloadValue(id, 11), shown);
    QCOMPARE(bizDigest({id}), biz);
}

void TestInjection::backupFileValues()
{
    QFETCH(QString, text);
    // A file holds what GBK can write, one line per invoice, TAB between
    // values, blanks trimmed: other texts cannot reach the import as themselves.
    if (!GbkCodec::canEncode(text) || text.contains(u'\t') || text.contains(u'\r') || text.contains(u'\n'))
        QSKIP("not a value a backup file can hold");
    const QString value = text.trimmed();
    QStringList invoice = BackupLines::invoiceValues(u"LSVBK"_s + value.left(12), TaxerNo);
    invoice[29] = text; // the buyer
    invoice[27] = text; // the buyer's identity number
    const QString path = m_fx->dir.filePath(u"fp_bfhf.txt"_s);
    QVERIFY(BackupLines::write(path, BackupLines::fileBytes({BackupLines::line(invoice)})));

    // The dealer the invoice names.
    qint64 dealer = 0;
    QVERIFY(m_fx->dealers.SetIniData(u"丙汽车公司"_s, u"广州"_s, u"020"_s, TaxerNo, u"144010000"_s, u"工行"_s,
                                     u"1"_s, u"5210"_s, u"159"_s, &dealer));
    const QByteArray biz = bizDigest();
    const QByteArray ent = entDigest();
    const int rows = m_fx->rowCount();

    BackupImport import(m_fx->business, entFile(), m_fx->prompt, m_fx->clock);
    m_fx->prompt.clear();
    const BackupImport::Result r = import.importFile(path);
    QVERIFY2(saidSomething(m_fx->prompt), "the run ended without a message");
    QCOMPARE(entDigest(), ent);
    if (r.stored == 0) {
        QCOMPARE(m_fx->rowCount(), rows);
        QCOMPARE(bizDigest(), biz);
        return;
    }
    QCOMPARE(r.stored, 1);
    const auto rs = m_fx->business.SelectRec(u"Select max(ID) From TaxValues"_s);
    QVERIFY(rs && !rs->atEnd());
    const qint64 id = rs->value(0).toLongLong();
    // Controls and the other characters that show nothing never reach the
    // store; the rest stands as written.
    QString kept;
    for (const QChar c : text) {
        if (!PlainText::isInvisible(c.unicode()))
            kept += c;
    }
    kept = kept.trimmed();
    const QString expected = kept.isEmpty() ? u" "_s : kept;
    QCOMPARE(storedPayloadValue(id, 4), expected);
    QCOMPARE(storedPayloadValue(id, 6), expected);
    QCOMPARE(StoreDigest::value(bizFile(), u"TaxValues"_s, u"EID"_s, id).toLongLong(), dealer);
    QCOMPARE(bizDigest({id}), biz);

    // The same file again: the VIN is declared now, nothing more is stored.
    QCOMPARE(import.importFile(path).stored, 0);
    QCOMPARE(m_fx->rowCount(), rows + 1);
}

void TestInjection::backupSellerNumberMatchesOnlyItself()
{
    QFETCH(QString, text);
    if (text.trimmed().isEmpty())
        QSKIP("an empty seller number matches every dealer's number, so the first dealer is chosen");
    // A dealer whose number holds the text matches; LIKE's % and _ in the
    // text match only themselves, so no other dealer gets the invoice.
    EDBClass& dealers = m_fx->dealers;
    BackupImport::Dealer match;
    QVERIFY(!BackupImport::matchDealer(dealers, text, &match));
    qint64 dealer = 0;
    if (!dealers.SetIniData(u"丁汽车公司"_s, u"广州"_s, u"020"_s, u"44"_s + text + u"99"_s, u"144010000"_s,
                            u"工行"_s, u"1"_s, u"5210"_s, u"159"_s, &dealer)) {
        // Only a text no file can keep is refused.
        QCOMPARE(dealers.GetErrInfo(), RecordStore::invalidTextError());
        return;
    }
    QVERIFY(BackupImport::matchDealer(dealers, text, &match));
    QCOMPARE(match.id, dealer);
}

QTEST_GUILESS_MAIN(TestInjection)
#include "tst_injection.moc"
