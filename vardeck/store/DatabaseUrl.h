#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class QSqlDatabase;

// Where a server store is: a URL in libpq's form,
//   postgresql://user@host:port/dbname?sslmode=require&connect_timeout=5
// with one host, which may be a socket folder written percent-encoded
// (postgresql://clerk@%2Fvar%2Frun%2Fpostgresql/vardeck). A URL that carries a
// password is refused: libpq finds it in ~/.pgpass or PGPASSWORD, so it is
// never kept in the settings nor shown in a message.
class DatabaseUrl
{
public:
    // No value for a URL that is not of this form; error then says why
    // without repeating the URL.
    static std::optional<DatabaseUrl> parse(const QString& url, QString* error);

    // Whether the text asks for a server store at all (postgresql: or postgres:).
    static bool isServerUrl(const QString& text);

    QString user() const { return m_user; }
    // A host name, an address or a socket folder; empty: libpq's default.
    QString host() const { return m_host; }
    // -1: libpq's default.
    int port() const { return m_port; }
    QString databaseName() const { return m_databaseName; }
    // The query's parameters other than host, port, user and dbname, in order.
    QList<QPair<QString, QString>> parameters() const { return m_parameters; }

    // The parameters as the QPSQL driver takes them: name=value;... The
    // host, port, user and database go to the driver as parts of their own,
    // which it quotes; a parameter's value is never quoted, so parse refuses
    // any that could reach past itself.
    QString connectOptions() const;
    void applyTo(QSqlDatabase& db) const;
    // user@host:port/dbname, for messages that name the server.
    QString describe() const;

private:
    QString m_user;
    QString m_host;
    int m_port = -1;
    QString m_databaseName;
    QList<QPair<QString, QString>> m_parameters;
};
