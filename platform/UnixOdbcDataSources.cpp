#include "platform/UnixOdbcDataSources.h"

#include <sql.h>
#include <sqlext.h>

QList<OdbcDataSources::DataSource> UnixOdbcDataSources::userDataSources() const
{
    QList<DataSource> out;
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return out;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);

    // unixODBC allows names longer than SQL_MAX_DSN_LENGTH.
    SQLCHAR name[512];
    SQLCHAR driver[1024];
    SQLUSMALLINT direction = SQL_FETCH_FIRST_USER;
    for (;;) {
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT driverLength = 0;
        const SQLRETURN rc = SQLDataSources(env, direction, name, SQLSMALLINT(sizeof name), &nameLength,
                                            driver, SQLSMALLINT(sizeof driver), &driverLength);
        if (!SQL_SUCCEEDED(rc))
            break;
        direction = SQL_FETCH_NEXT;
        // A cut-off name would name another data source; leave it out.
        if (nameLength <= 0 || nameLength >= SQLSMALLINT(sizeof name))
            continue;
        const int driverBytes = qBound(0, int(driverLength), int(sizeof driver) - 1);
        out.append({QString::fromLocal8Bit(reinterpret_cast<const char*>(name), nameLength),
                    QString::fromLocal8Bit(reinterpret_cast<const char*>(driver), driverBytes)});
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return out;
}
