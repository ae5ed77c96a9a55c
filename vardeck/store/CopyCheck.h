#pragma once

#include <QString>

class MigrationSource;
class QSqlDatabase;

namespace Migration {

// The copy of a file's table read back from the server (inside the move's
// transaction): its count and checksum must be the file's. Empty when they
// are; otherwise the difference, named by its table, row and column where
// walking both sides finds it.
QString checkCopy(QSqlDatabase& server, const QString& serverName, const MigrationSource& source);

} // namespace Migration
