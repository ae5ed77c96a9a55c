#pragma once

#include <QSqlError>
#include <QString>

// The database's own words for a failure when it gave any, else Qt's.
inline QString sqlErrorText(const QSqlError& e)
{
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}
