#pragma once

#include <QList>
#include <QString>

// The ODBC data sources the driver manager lists for the current user.
class OdbcDataSources
{
public:
    struct DataSource
    {
        QString name;
        QString driver;
    };

    virtual ~OdbcDataSources() = default;
    // Empty when the driver manager cannot be asked.
    virtual QList<DataSource> userDataSources() const = 0;
};
