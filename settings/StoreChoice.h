#pragma once

#include <QString>

// Which store the programs use: a PostgreSQL server named by a URL, or,
// without one, the SQLite files of the data folder.
namespace StoreChoice {

// The settings value (under the program's settings key) that names the server.
QString settingName();

// The first of the three that is not blank, trimmed: the command line's
// option (vardeck-cli --database URL), the environment variable
// VARDECK_DATABASE, the setting. Empty: the SQLite files.
QString resolve(const QString& option, const QString& environment, const QString& setting);

} // namespace StoreChoice
