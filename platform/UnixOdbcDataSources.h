#pragma once

#include "platform/OdbcDataSources.h"

// The user data sources of unixODBC: the file named by ODBCINI, otherwise
// ~/.odbc.ini of the account (unixODBC looks the home folder up itself and
// ignores HOME). System data sources are not listed.
class UnixOdbcDataSources : public OdbcDataSources
{
public:
    QList<DataSource> userDataSources() const override;
};
