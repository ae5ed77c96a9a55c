#pragma once

#include "store/MovedTable.h"

#include <QSqlQuery>
#include <QString>

// One of the data folder's files, read for the move. It is opened only to
// read, and held against writers from the first read until the object goes,
// so that what was read and checked is what is copied; it is left as it was.
class MigrationSource
{
public:
    // table: its name, its file and what the messages call its rows.
    MigrationSource(const Migration::Table& table, const QString& connectionName);
    ~MigrationSource();
    MigrationSource(const MigrationSource&) = delete;
    MigrationSource& operator=(const MigrationSource&) = delete;

    // Opens and holds the file, then reads its columns and every row: the
    // count, the checksum, the next key and the values the server cannot
    // hold. Empty on success, whether such values were found or not; else
    // why the file could not be read.
    QString survey();
    // The rows the server cannot hold as they are, a line for each kind of
    // fault; empty when there are none.
    QString faults() const;

    const Migration::Table& table() const { return m_table; }

    // Every row in key order, each column as its storage class and its
    // bytes (as Migration::sourceSelect reads them). An inactive query with
    // message set when the file could not be read.
    QSqlQuery rows(QString* message) const;

private:
    QString readColumns();
    QString readRows();

    Migration::Table m_table;
    QString m_connection;
};
