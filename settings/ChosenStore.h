#pragma once

#include "store/StoreLocation.h"

#include <QString>

class SettingsStore;

// The store Vardeck, Selvane and vardeck-cli work on, resolved once when a
// program starts and handed to whatever opens it: the PostgreSQL server named
// by vardeck-cli --database, VARDECK_DATABASE or the setting "database" under
// the program's settings key, in that order; without one, the SQLite files of
// the data folder (see DataFolder).
class ChosenStore
{
public:
    // What the command line names ahead of the environment and the settings;
    // empty where it names nothing.
    struct Options
    {
        QString dataFolder;
        QString database;
    };

    // Reads the environment and the settings now, and never again.
    static ChosenStore resolve(const SettingsStore& settings, const Options& options = {});

    // url: the server's, empty for the files. namedFolder: DataFolder::chosen()'s
    // answer. programFolder and dataLocation: see DataFolder::resolve().
    ChosenStore(const QString& url, const QString& namedFolder, const QString& programFolder,
                const QString& dataLocation);

    // The chosen URL; empty for the files.
    QString url() const { return m_url; }

    // True when the command line, the environment or a setting names the
    // data folder (rather than the program's place or the desktop's folder).
    bool dataFolderNamed() const { return !m_namedFolder.isEmpty(); }
    // True when they name where the store is: a server, or the data folder.
    bool storeNamed() const { return !m_url.isEmpty() || dataFolderNamed(); }
    // The data folder, created when missing; on a server store too, for
    // migrate, which always reads the files.
    QString dataFolder() const;
    QString bizDataFile() const;
    QString dealerFile() const;

    StoreLocation business() const;
    StoreLocation dealers() const;

private:
    QString m_url;
    QString m_namedFolder;
    QString m_programFolder;
    QString m_dataLocation;
};
