#pragma once

#include "platform/OdbcDataSources.h"
#include "platform/SettingsStore.h"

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
//
// HKEY_LOCAL_MACHINE belongs to the machine: an administrator may write it
// once for every clerk into a system folder (/etc/xdg/vardeck), which the
// programs only read. A value found there wins over the clerk's own, and the
// clerk's write of it is refused, except for the few values that each clerk
// keeps for themselves (perUser), where the clerk's own wins.
class IniSettingsStore : public SettingsStore
{
public:
    struct MachineWide
    {
        // Most important first, as in XDG_CONFIG_DIRS; each holds the hive files.
        QStringList folders;
        // Value names under HKEY_LOCAL_MACHINE that the clerk's file decides.
        QStringList perUser;
    };

    // The user ODBC data sources come from unixODBC.
    explicit IniSettingsStore(const QString& folder = defaultFolder());
    // dataSources may be null: the ODBC key then reads empty.
    IniSettingsStore(const QString& folder, std::unique_ptr<OdbcDataSources> dataSources,
                     MachineWide machine = {});
    ~IniSettingsStore() override;

    QString getString(Hive hive, const QString& key, const QString& name) const override;
    bool setString(Hive hive, const QString& key, const QString& name, const QString& text) override;
    bool deleteValue(Hive hive, const QString& key, const QString& name) override;
    bool createKey(Hive hive, const QString& key) override;
    bool deleteKey(Hive hive, const QString& key) override;
    QString lastError() const override { return m_lastError; }

    // The desktop's configuration folder + "/vardeck".
    static QString defaultFolder();
    // Each of the desktop's system configuration folders (XDG_CONFIG_DIRS,
    // /etc/xdg when unset) + "/vardeck".
    static QStringList systemFolders();
    // Empty for an unknown hive.
    QString fileName(Hive hive) const;

private:
    template <typename Change> bool modify(Hive hive, Change change);
    bool isOdbcKey(Hive hive, const QString& key) const;
    bool isPerUser(Hive hive, const QString& name) const;
    // The system file that sets the value, empty when none does.
    QString machineFileSetting(Hive hive, const QString& key, const QString& name) const;

    QString m_folder;
    MachineWide m_machine;
    std::unique_ptr<OdbcDataSources> m_dataSources;
    QString m_lastError;
};
