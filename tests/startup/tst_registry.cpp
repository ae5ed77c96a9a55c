/*
 * Tests Registry over an INI-backed SettingsStore in a fresh temporary folder per case, with ODBC
 * data source lists supplied by OdbcFixture. Most cases cover StartupDataSourceStep, which keeps a
 * stored data source name or searches the user's sources for a replacement and writes the result
 * back. The other cases cover ShouldShowNotice with TurnNoticeOff and the per-user VAT rate.
 * presetHklm seeds the machine value either through the store or as a raw typed entry in the INI
 * file, so values that are not strings can be planted. ReadOnlyStore lets a case see how Registry
 * behaves when every write is refused.
 */
#include "platform/IniSettingsStore.h"
#include "settings/Registry.h"
#include "tests/platform/OdbcFixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Hive = SettingsStore::Hive;

namespace {

// A store whose writes are refused, like HKEY_LOCAL_MACHINE for a user
// without administrator rights.
class ReadOnlyStore : public SettingsStore
{
public:
    // Reads pass through to the wrapped store. Every write, delete and key creation reports
    // failure, as a refusing store would.
    explicit ReadOnlyStore(SettingsStore& inner) : m_inner(inner) {}
    QString getString(Hive hive, const QString& key, const QString& name) const override
    {
        return m_inner.getString(hive, key, name);
    }
    bool setString(Hive, const QString&, const QString&, const QString&) override { return false; }
    bool deleteValue(Hive, const QString&, const QString&) override { return false; }
    bool createKey(Hive, const QString&) override { return false; }
    bool deleteKey(Hive, const QString&) override { return false; }

private:
    // Referenced, not owned: the wrapped store must outlive the wrapper.
    SettingsStore& m_inner;
};

} // namespace

class TestRegistry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void routinesReachTheStore();
    void startupDataSource_data();
    void startupDataSource();
    void refusedWriteKeepsTheOldName();
    void notice_data();
    void notice();
    void vatRateIsKeptPerUser();

private:
    void presetHklm(const QString& name, const QString& type, const QString& text);

    // Kept for the whole run. The folder and store below are replaced in init, so each case starts
    // from empty settings.
    std::unique_ptr<OdbcFixture> m_odbc;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<IniSettingsStore> m_store;
};

void TestRegistry::initTestCase()
{
    // Before any ODBC call of this process.
    m_odbc = std::make_unique<OdbcFixture>();
    QVERIFY(m_odbc->isValid());
}

void TestRegistry::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_store = std::make_unique<IniSettingsStore>(m_dir->path());
    // Both source lists are cleared, so a case sees only the sources it sets itself.
    m_odbc->setUserDataSources({});
    m_odbc->setSystemDataSources({});
}

// type "" leaves the value absent; other types than sz go straight into the file.
void TestRegistry::presetHklm(const QString& name, const QString& type, const QString& text)
{
    if (type.isEmpty())
        return;
    if (type == u"sz"_s) {
        QVERIFY(m_store->setString(Hive::LocalMachine, Registry::settingsKey(), name, text));
        return;
    }
    // Opening WriteOnly truncates the machine file. It is left with one section holding
    // name=type:text, which plants a typed value that setString cannot write.
    QFile file(m_store->fileName(Hive::LocalMachine));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write((u"[SOFTWARE\\Norvik]\n"_s + name + u'=' + type + u':' + text + u'\n').toUtf8());
}

void TestRegistry::routinesReachTheStore()
{
    Registry registry(*m_store);
    const QString key = u"SOFTWARE\\Norvik\\Test"_s;

    registry.SetRegString(Hive::CurrentUser, key, u"a"_s, u"甲"_s);
    QCOMPARE(registry.GetRegString(Hive::CurrentUser, key, u"a"_s), u"甲"_s);
    QCOMPARE(registry.GetRegString(Hive::LocalMachine, key, u"a"_s), QString());

    registry.DeleteRegValue(Hive::CurrentUser, key, u"a"_s);
    QCOMPARE(registry.GetRegString(Hive::CurrentUser, key, u"a"_s), QString());

    // While the subkey exists, the first DeleteRegKey on the parent leaves its values in place, as
    // the check after it shows. Only after the subkey is removed does deleting the parent clear
    // value b.
    registry.CreateRegKey(Hive::CurrentUser, key + u"\\Sub"_s);
    registry.SetRegString(Hive::CurrentUser, key, u"b"_s, u"x"_s);
    registry.DeleteRegKey(Hive::CurrentUser, key); // still has a subkey
    QCOMPARE(registry.GetRegString(Hive::CurrentUser, key, u"b"_s), u"x"_s);
    registry.DeleteRegKey(Hive::CurrentUser, key + u"\\Sub"_s);
    registry.DeleteRegKey(Hive::CurrentUser, key);
    QCOMPARE(registry.GetRegString(Hive::CurrentUser, key, u"b"_s), QString());
}

void TestRegistry::startupDataSource_data()
{
    QTest::addColumn<QString>("storedType");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("user");
    QTest::addColumn<QStringList>("system");
    QTest::addColumn<QString>("expected");

    const QString none;
    const QString sz = u"sz"_s;
    // The search covers the prefix followed by an unpadded number from 11 to 100, and the lowest
    // match among user sources wins. In this first row, 30 and 21 yield 21.
    QTest::newRow("first start takes the lowest number")
        << none << QString() << QStringList{u"jdcxs_invoice30"_s, u"jdcxs_invoice21"_s} << QStringList()
        << u"jdcxs_invoice21"_s;
    QTest::newRow("jdcxs_invoice10 alone is not found")
        << none << QString() << QStringList{u"jdcxs_invoice10"_s} << QStringList() << QString();
    // A stored name that starts with the prefix, in any letter case, is kept as stored. This holds
    // even outside the search range or with no number at all.
    QTest::newRow("stored jdcxs_invoice10 is kept")
        << sz << u"jdcxs_invoice10"_s << QStringList{u"jdcxs_invoice21"_s} << QStringList()
        << u"jdcxs_invoice10"_s;
    QTest::newRow("stored upper case is kept")
        << sz << u"JDCXS_INVOICE21"_s << QStringList{u"jdcxs_invoice11"_s} << QStringList()
        << u"JDCXS_INVOICE21"_s;
    QTest::newRow("the bare prefix is kept") << sz << u"jdcxs_invoice"_s << QStringList{u"jdcxs_invoice11"_s}
                                             << QStringList() << u"jdcxs_invoice"_s;
    // The prefix test does not trim. A name with leading blanks counts as foreign: it is replaced
    // when a candidate exists and kept when none does.
    QTest::newRow("leading blanks fail the prefix test")
        << sz << u"  jdcxs_invoice21"_s << QStringList{u"jdcxs_invoice25"_s} << QStringList()
        << u"jdcxs_invoice25"_s;
    QTest::newRow("leading blanks, nothing found")
        << sz << u"  jdcxs_invoice21"_s << QStringList() << QStringList() << u"  jdcxs_invoice21"_s;
    // A foreign name or one shorter than the prefix is replaced by the found source.
    QTest::newRow("another name is replaced") << sz << u"MyInvoices"_s << QStringList{u"jdcxs_invoice100"_s}
                                              << QStringList() << u"jdcxs_invoice100"_s;
    QTest::newRow("a short name is replaced")
        << sz << u"jdcxs"_s << QStringList{u"jdcxs_invoice50"_s} << QStringList() << u"jdcxs_invoice50"_s;
    QTest::newRow("101 is beyond the search")
        << none << QString() << QStringList{u"jdcxs_invoice101"_s} << QStringList() << QString();
    QTest::newRow("a padded number is no candidate")
        << none << QString() << QStringList{u"jdcxs_invoice011"_s} << QStringList() << QString();
    // Letter case is ignored when matching, and the answer is written in lower case.
    QTest::newRow("other letter case is found")
        << none << QString() << QStringList{u"JDCXS_INVOICE12"_s} << QStringList() << u"jdcxs_invoice12"_s;
    // Only user sources are searched, so a lower-numbered system source never wins.
    QTest::newRow("system sources are not searched")
        << none << QString() << QStringList() << QStringList{u"jdcxs_invoice21"_s} << QString();
    QTest::newRow("a lower system source does not win")
        << none << QString() << QStringList{u"jdcxs_invoice40"_s} << QStringList{u"jdcxs_invoice11"_s}
        << u"jdcxs_invoice40"_s;
    // An expandable-string value reads as empty, so it counts as absent. It is replaced when a
    // source is found and left empty otherwise.
    QTest::newRow("expandable string reads empty and is replaced")
        << u"expand_sz"_s << u"jdcxs_invoice21"_s << QStringList{u"jdcxs_invoice22"_s} << QStringList()
        << u"jdcxs_invoice22"_s;
    QTest::newRow("expandable string, nothing found")
        << u"expand_sz"_s << u"jdcxs_invoice21"_s << QStringList() << QStringList() << QString();
}

void TestRegistry::startupDataSource()
{
    QFETCH(QString, storedType);
    QFETCH(QString, stored);
    QFETCH(QStringList, user);
    QFETCH(QStringList, system);
    QFETCH(QString, expected);

    presetHklm(Registry::dataSourceValue(), storedType, stored);
    m_odbc->setUserDataSources(user);
    m_odbc->setSystemDataSources(system);

    Registry registry(*m_store);
    // The step returns the name to use and also writes it to the machine settings. A second store
    // object on the same folder reads that value back.
    QCOMPARE(registry.StartupDataSourceStep(), expected);
    // What the step answers is what the next start reads.
    QCOMPARE(
        IniSettingsStore(m_dir->path()).getString(Hive::LocalMachine, u"SOFTWARE\\Norvik"_s, u"dataSource"_s),
        expected);
}

void TestRegistry::refusedWriteKeepsTheOldName()
{
    // The stored name is foreign, so a writable store would have it replaced.
    presetHklm(Registry::dataSourceValue(), u"sz"_s, u"MyInvoices"_s);
    m_odbc->setUserDataSources({u"jdcxs_invoice21"_s});

    ReadOnlyStore readOnly(*m_store);
    Registry registry(readOnly);
    // The candidate is found, but it cannot be saved through the refusing store, so the step keeps
    // answering the stored name.
    QCOMPARE(registry.FindInvoiceDataSource(), std::optional<QString>(u"jdcxs_invoice21"_s));
    QCOMPARE(registry.StartupDataSourceStep(), u"MyInvoices"_s);
}

void TestRegistry::notice_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("info");
    QTest::addColumn<bool>("show");

    // Blanks around a 1 are trimmed, but a tab is not. A dword value counts as not set, even when
    // it holds 1.
    QTest::newRow("absent") << QString() << QString() << true;
    QTest::newRow("one") << u"sz"_s << u"1"_s << false;
    QTest::newRow("one between blanks") << u"sz"_s << u"  1 "_s << false;
    QTest::newRow("one and a tab") << u"sz"_s << u"1\t"_s << true;
    QTest::newRow("zero") << u"sz"_s << u"0"_s << true;
    QTest::newRow("leading zero") << u"sz"_s << u"01"_s << true;
    QTest::newRow("empty") << u"sz"_s << QString() << true;
    QTest::newRow("a number, not a string") << u"dword"_s << u"00000001"_s << true;
}

void TestRegistry::notice()
{
    QFETCH(QString, type);
    QFETCH(QString, info);
    QFETCH(bool, show);

    presetHklm(Registry::infoValue(), type, info);
    Registry registry(*m_store);
    QCOMPARE(registry.ShouldShowNotice(), show);

    // Whatever the starting value, TurnNoticeOff writes the string 1, and a new Registry on the
    // same store then hides the notice.
    registry.TurnNoticeOff();
    QCOMPARE(registry.GetRegString(Hive::LocalMachine, u"SOFTWARE\\Norvik"_s, u"info"_s), u"1"_s);
    QVERIFY(!Registry(*m_store).ShouldShowNotice());
}

// The clerk's last rate lives in the user's own settings, not the machine's,
// and survives into a later run.
void TestRegistry::vatRateIsKeptPerUser()
{
    Registry registry(*m_store);
    QCOMPARE(registry.lastVatRate(), QString());
    registry.rememberVatRate(u"13%"_s);
    QCOMPARE(Registry(*m_store).lastVatRate(), u"13%"_s);
    QCOMPARE(
        IniSettingsStore(m_dir->path()).getString(Hive::CurrentUser, u"Software\\Norvik"_s, u"vatRate"_s),
        u"13%"_s);
    // The rate is absent under the machine settings key.
    QCOMPARE(registry.GetRegString(Hive::LocalMachine, Registry::settingsKey(), u"vatRate"_s), QString());
}

QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
