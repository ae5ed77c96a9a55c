#pragma once

#include "store/StoreLocation.h"

#include <QString>

// The store a test runs on. A test registered for both backends runs twice:
// once on SQLite files, once with VARDECK_TEST_BACKEND=postgresql on a server
// of its own (one per test process, a fresh database for each freshStore()).
namespace TestBackend {

// True in the server run.
bool onServer();
// "sqlite" or "postgresql", for messages.
QString name();

// Gives an empty store to the test: in the server run a new database, named
// by VARDECK_DATABASE from then on, so that every part that chooses its store
// by the settings (the windows, the imports, vardeck-cli) goes there; in the
// files run VARDECK_DATABASE is cleared. Empty on success, else why (the
// caller fails with it).
QString freshStore();

// Where a store of the test is: the file in the files run, the current fresh
// database in the server run.
StoreLocation location(const QString& file);

// The current fresh database's URL; empty in the files run.
QString url();

} // namespace TestBackend
