#pragma once

#include <QString>

// Which store the programs use: a PostgreSQL server named by a URL, or,
// without one, the SQLite files of the data folder.
namespace StoreChoice {

// The settings value (under the program's settings key) that names the server.
QString settingName();

// For this process, ahead of the environment (vardeck-cli --database URL);
// an empty text clears it.
void setOverride(const QString& url);

// In order: the override, the environment variable VARDECK_DATABASE, the
// setting given. Empty: the SQLite files.
QString chosenUrl(const QString& setting);

// The rule behind chosenUrl with its inputs passed in.
QString resolve(const QString& option, const QString& environment, const QString& setting);

} // namespace StoreChoice
