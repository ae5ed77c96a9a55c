#pragma once

#include "OdbcDataSources.h"
#include "SettingsStore.h"

#include <memory>

// Settings in INI files, one per hive ("HKEY_LOCAL_MACHINE.ini",
// "HKEY_CURRENT_USER.ini"), in a folder of the clerk's own so both hives are
// writable without administrator rights. A value line reads name=type:data;
// only the type "sz" is a string. Names and data are percent-escaped where the
// format would otherwise break (%, =, [, ], ;, #, control characters, spaces
// at either end). Several programs may use the files at once: writers take a
// lock file and replace the file whole, synced to the disk first, so readers
// never see half a file and a full disk leaves the old one.
//
// Reads of the user ODBC data source key answer from the ODBC driver
// manager's list instead of the file; writes there are refused.
class IniSettingsStore : public SettingsStore
{
public:
    // The user ODBC data sources come from unixODBC.
    explicit IniSettingsStore(const QString& folder = defaultFolder());
    // dataSources may be null: the ODBC key then reads empty.
    IniSettingsStore(const QString& folder, std::unique_ptr<OdbcDataSources> dataSources);
    ~IniSettingsStore() override;

    QString getString(Hive hive, const QString& key, const QString& name) const override;
    bool setString(Hive hive, const QString& key, const QString& name, const QString& text) override;
    bool deleteValue(Hive hive, const QString& key, const QString& name) override;
    bool createKey(Hive hive, const QString& key) override;
    bool deleteKey(Hive hive, const QString& key) override;
    QString lastError() const override { return m_lastError; }

    // The desktop's configuration folder + "/vardeck".
    static QString defaultFolder();
    // Empty for an unknown hive.
    QString fileName(Hive hive) const;

private:
    template <typename Change> bool modify(Hive hive, Change change);
    bool isOdbcKey(Hive hive, const QString& key) const;

    QString m_folder;
    std::unique_ptr<OdbcDataSources> m_dataSources;
    QString m_lastError;
};
