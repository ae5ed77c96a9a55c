#pragma once

#include <QSqlError>
#include <QString>

// The database's own words for a failure when it gave any, else Qt's.
inline QString sqlErrorText(const QSqlError& e)
{
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

// Whether the statement gave up waiting for another program's write lock:
// SQLite's busy or locked, the server's lock_not_available.
inline bool isLockTimeout(const QSqlError& e)
{
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("5") || code == QLatin1String("6") || code == QLatin1String("55P03") ||
           e.databaseText().contains(QLatin1String("database is locked"));
}

// The waiting time in lockTimeoutText; the stores wait this long for a lock.
inline constexpr int StoreLockWaitSeconds = 10;

inline QString lockTimeoutText(const QString& cause)
{
    return QStringLiteral("另一个程序（或另一台电脑）正在保存数据，等了 %1 "
                          "秒仍未等到，这一步没有保存，请稍后再试。（%2）")
        .arg(QString::number(StoreLockWaitSeconds), cause);
}

// What a store tells of a failed statement: the database's own words when
// they say enough; a failure the clerk can only wait out or report (a lock
// held too long, the driver's own words without the database's) begins
// with a sentence of the store's, the cause behind it on the same line.
inline QString storeErrorText(const QSqlError& e)
{
    const QString cause = sqlErrorText(e).simplified();
    if (isLockTimeout(e))
        return lockTimeoutText(cause);
    // The server's statement_timeout (or a cancel): the step was undone.
    if (e.nativeErrorCode() == QLatin1String("57014"))
        return QStringLiteral("数据库服务器没能及时做完这一步，已经取消，没有保存，请稍后再试。（%1）")
            .arg(cause);
    if (e.databaseText().trimmed().isEmpty())
        return QStringLiteral("数据库没能完成这一步。（%1）").arg(cause);
    return sqlErrorText(e);
}
