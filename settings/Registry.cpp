/*
 * Wraps a settings store with hive-and-key access plus a few named settings: the invoice
 * software's data source name, a notice switch and the last VAT rate. Every read and write is
 * passed to m_store.
 */
#include "settings/Registry.h"

#include "platform/PlainText.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kInvoicePrefix = u"jdcxs_invoice"_s;

} // namespace

QString Registry::GetRegString(Hive hive, const QString& key, const QString& name) const
{
    return m_store.getString(hive, key, name);
}

void Registry::SetRegString(Hive hive, const QString& key, const QString& name, const QString& text)
{
    m_store.setString(hive, key, name, text);
}

void Registry::DeleteRegValue(Hive hive, const QString& key, const QString& name)
{
    m_store.deleteValue(hive, key, name);
}

void Registry::CreateRegKey(Hive hive, const QString& key)
{
    m_store.createKey(hive, key);
}

void Registry::DeleteRegKey(Hive hive, const QString& key)
{
    m_store.deleteKey(hive, key);
}

std::optional<QString> Registry::FindInvoiceDataSource() const
{
    // The invoice software numbers its data sources from 11; 10 is not one of them.
    for (int n = 11; n <= 100; ++n) {
        // Candidates are the prefix followed by 11 up to 100; the first with a non-empty entry
        // under the ODBC data sources key wins.
        const QString candidate = kInvoicePrefix + QString::number(n);
        if (!GetRegString(Hive::CurrentUser, SettingsStore::odbcDataSourcesKey(), candidate).isEmpty())
            return candidate;
    }
    return std::nullopt;
}

QString Registry::StartupDataSourceStep()
{
    // A stored name that begins with the prefix, such as the prefix followed by 12, is kept; any
    // other name is replaced by the first data source found, and when none is found it stays as it
    // was.
    const QString stored = GetRegString(Hive::LocalMachine, settingsKey(), dataSourceValue());
    // The 13 characters are taken before trimming, so leading blanks fail the test.
    const QString head = PlainText::trimBlanks(stored.left(kInvoicePrefix.size()).toUpper());
    // Upper-casing both sides makes the comparison ignore case.
    if (head != PlainText::trimBlanks(kInvoicePrefix.toUpper())) {
        if (const std::optional<QString> found = FindInvoiceDataSource())
            SetRegString(Hive::LocalMachine, settingsKey(), dataSourceValue(), *found);
    }
    // Read back: a write that was refused leaves the old name in force.
    return GetRegString(Hive::LocalMachine, settingsKey(), dataSourceValue());
}

bool Registry::ShouldShowNotice() const
{
    // An absent or blank value reads as empty and so shows the notice; only "1", blanks trimmed,
    // hides it.
    return PlainText::trimBlanks(GetRegString(Hive::LocalMachine, settingsKey(), infoValue())) != u"1"_s;
}

void Registry::TurnNoticeOff()
{
    SetRegString(Hive::LocalMachine, settingsKey(), infoValue(), u"1"_s);
}

QString Registry::lastVatRate() const
{
    // Kept per user, unlike the machine-wide values read above.
    return PlainText::trimBlanks(GetRegString(Hive::CurrentUser, userSettingsKey(), vatRateValue()));
}

void Registry::rememberVatRate(const QString& rate)
{
    SetRegString(Hive::CurrentUser, userSettingsKey(), vatRateValue(), rate);
}
