#pragma once

#include "platform/SettingsStore.h"

#include <QString>
#include <optional>

// The settings routines of Vardeck over a settings store the caller owns:
// the two values under HKEY_LOCAL_MACHINE "SOFTWARE\Norvik" and the search for
// the invoice software's data source among the user's ODBC data sources.
// Like the registry calls they wrap, none of them reports a failure.
class Registry
{
public:
    using Hive = SettingsStore::Hive;

    explicit Registry(SettingsStore& store) : m_store(store) {}

    QString GetRegString(Hive hive, const QString& key, const QString& name) const;
    void SetRegString(Hive hive, const QString& key, const QString& name, const QString& text);
    void DeleteRegValue(Hive hive, const QString& key, const QString& name);
    void CreateRegKey(Hive hive, const QString& key);
    void DeleteRegKey(Hive hive, const QString& key);

    // jdcxs_invoice11 .. jdcxs_invoice100, the lowest present user data source.
    std::optional<QString> FindInvoiceDataSource() const;
    // The start-up data source step: keeps a stored name that starts with
    // jdcxs_invoice, otherwise stores the one found; answers the stored name
    // as read back, the new CurDataSource.
    QString StartupDataSourceStep();

    // True unless "info", without blanks at the ends, is "1".
    bool ShouldShowNotice() const;
    // "info" := "1", so later starts skip the notice.
    void TurnNoticeOff();

    // The VAT rate the clerk chose last, kept for each user; empty before any.
    QString lastVatRate() const;
    void rememberVatRate(const QString& rate);

    static QString settingsKey() { return SettingsStore::programKey(); }
    static QString userSettingsKey() { return QStringLiteral("Software\\Norvik"); }
    static QString vatRateValue() { return QStringLiteral("vatRate"); }
    static QString dataSourceValue() { return QStringLiteral("dataSource"); }
    static QString infoValue() { return QStringLiteral("info"); }

private:
    SettingsStore& m_store;
};
