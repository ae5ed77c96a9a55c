#pragma once

#include "StoreLocation.h"

// The stores Vardeck, Selvane and vardeck-cli work on: the PostgreSQL server
// named by vardeck-cli --database, VARDECK_DATABASE or the setting "database"
// under the program's settings key, in that order; without one, the SQLite
// files of the data folder.
namespace ChosenStore {

// The chosen URL; empty for the files.
QString url();
bool isServer();
StoreLocation business();
StoreLocation dealers();

} // namespace ChosenStore
