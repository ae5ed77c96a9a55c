#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

// Points unixODBC at files of the test's own. unixODBC 2.3 reads the user data
// sources from the file named by ODBCINI (it finds the home folder through the
// password database, so HOME does not help) and the driver list and system
// data sources from the folder named by ODBCSYSINI; pointing both at a
// temporary folder keeps the machine's own data sources out. Make one before
// the process's first ODBC call and keep it for the whole run.
class OdbcFixture
{
public:
    OdbcFixture()
    {
        if (!m_dir.isValid())
            return;
        qputenv("ODBCSYSINI", QFile::encodeName(m_dir.path()));
        qputenv("ODBCINI", QFile::encodeName(userFile()));
        write(m_dir.filePath(QStringLiteral("odbcinst.ini")),
              "[" + driverName().toUtf8() +
                  "]\nDescription=SQLite3 ODBC Driver\nDriver=" + QFile::encodeName(driverLibrary()) + "\n");
        setUserDataSources({});
        setSystemDataSources({});
    }

    bool isValid() const { return m_dir.isValid(); }
    QString userFile() const { return m_dir.filePath(QStringLiteral("user-odbc.ini")); }
    QString databaseFile() const { return m_dir.filePath(QStringLiteral("invoice.db")); }

    // The name the driver is listed under in odbcinst.ini: what the user data
    // source list gives as each source's driver.
    static QString driverName() { return QStringLiteral("SQLite3"); }
    static QString driverLibrary() { return QStringLiteral(VARDECK_SQLITE_ODBC_DRIVER); }

    void setUserDataSources(const QStringList& names) { write(userFile(), dataSources(names)); }
    void setUserFileContent(const QByteArray& content) { write(userFile(), content); }
    void setSystemDataSources(const QStringList& names)
    {
        write(m_dir.filePath(QStringLiteral("odbc.ini")), dataSources(names));
    }

private:
    QByteArray dataSources(const QStringList& names) const
    {
        QByteArray out;
        for (const QString& name : names) {
            out += "[" + name.toUtf8() + "]\nDriver=" + driverName().toUtf8() +
                   "\nDatabase=" + QFile::encodeName(databaseFile()) + "\n\n";
        }
        return out;
    }

    static void write(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(content);
    }

    QTemporaryDir m_dir;
};
