#pragma once

#include <QString>

// The programs' settings, addressed like the Windows registry: a hive, a key
// path ("SOFTWARE\Norvik") and a value name. Key paths and value names compare
// without regard to letter case. A read that fails gives an empty text; a
// write that fails leaves the store as it was, answers false and leaves its
// cause in lastError() for the caller to show.
class SettingsStore
{
public:
    // The values are the Windows handles, so settings code reads the same on both.
    enum class Hive : quint32
    {
        CurrentUser = 0x80000001u,
        LocalMachine = 0x80000002u,
    };

    virtual ~SettingsStore() = default;

    // A plain string value up to its first NUL; empty when the key or value is
    // missing or the value holds another type.
    virtual QString getString(Hive hive, const QString& key, const QString& name) const = 0;
    // Creates the key when needed and stores text as a plain string.
    virtual bool setString(Hive hive, const QString& key, const QString& name, const QString& text) = 0;
    virtual bool deleteValue(Hive hive, const QString& key, const QString& name) = 0;
    virtual bool createKey(Hive hive, const QString& key) = 0;
    // Like the registry, a key that still has subkeys is not deleted.
    virtual bool deleteKey(Hive hive, const QString& key) = 0;

    // Why the last write was not made; empty after one that was, or when
    // there was nothing to change (no such value or key).
    virtual QString lastError() const { return {}; }

    // The key under LocalMachine that holds the programs' own settings.
    static QString programKey() { return QStringLiteral("SOFTWARE\\Norvik"); }

    // Under CurrentUser: one value per user ODBC data source, named after it,
    // holding its driver's name.
    static QString odbcDataSourcesKey()
    {
        return QStringLiteral("Software\\ODBC\\ODBC.INI\\ODBC Data Sources");
    }
};
