#include "store/MigrationSource.h"

#include "store/FieldClass.h"
#include "store/MigrationTexts.h"
#include "store/SqlErrorText.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>

using namespace Qt::Literals::StringLiterals;
using namespace Migration;

namespace {

// How long a clerk's program writing to a file is waited for.
constexpr int BusyTimeoutMs = 10000;

} // namespace

MigrationSource::MigrationSource(const Table& table, const QString& connectionName)
    : m_table(table), m_connection(connectionName)
{
}

MigrationSource::~MigrationSource()
{
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        // Only read: the transaction ends without a change.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen()) {
            QSqlQuery(u"ROLLBACK"_s, db).finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QString MigrationSource::survey()
{
    // A missing file is not made by opening it.
    if (!QFileInfo(m_table.file).isFile())
        return MigrationTexts::missingFile(m_table.file);
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connection);
    db.setDatabaseName(m_table.file);
    db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(BusyTimeoutMs));
    if (!db.open())
        return MigrationTexts::readError(m_table.file, sqlErrorText(db.lastError()));
    // Held against writers until the end: what is read is what is copied.
    QSqlQuery begin(db);
    if (!begin.exec(u"BEGIN IMMEDIATE"_s))
        return MigrationTexts::readError(m_table.file, sqlErrorText(begin.lastError()));
    QString message = readColumns();
    if (message.isEmpty())
        message = readRows();
    return message;
}

// The columns of the table, the key first, with the kind the server gives them.
QString MigrationSource::readColumns()
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(u"SELECT name, type, pk FROM pragma_table_info(?)"_s);
    q.addBindValue(m_table.name);
    if (!q.exec())
        return MigrationTexts::readError(m_table.file, sqlErrorText(q.lastError()));
    while (q.next()) {
        const QString name = q.value(0).toString();
        const QString type = q.value(1).toString();
        Kind kind = Kind::Text;
        switch (fieldClassOfDeclaredType(type)) {
        case FieldClass::Number:
            kind = Kind::Integer;
            break;
        case FieldClass::Date:
            kind = Kind::Date;
            break;
        case FieldClass::Text:
            break;
        case FieldClass::Bare:
            return MigrationTexts::columnType(m_table.file, m_table.name, name, type);
        }
        if (q.value(2).toInt() == 1)
            m_table.columns.prepend({name, kind});
        else
            m_table.columns.append({name, kind});
    }
    if (m_table.columns.isEmpty())
        return MigrationTexts::readError(m_table.file, u"no such table: "_s + m_table.name);
    if (m_table.columns.first().kind != Kind::Integer)
        return MigrationTexts::readError(m_table.file, u"the table has no integer key"_s);
    return {};
}

// Every row: the faults, the checksum, the count and the next key.
QString MigrationSource::readRows()
{
    QString message;
    QSqlQuery q = rows(&message);
    if (!message.isEmpty())
        return message;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 greatest = 0;
    while (q.next()) {
        ++m_table.rows;
        const qint64 key = q.value(1).toByteArray().toLongLong();
        greatest = qMax(greatest, key);
        QSet<Fault> rowFaults;
        for (int i = 0; i < m_table.columns.size(); ++i) {
            Fault fault = Fault::Shape;
            const std::optional<Value> v = serverValue(m_table.columns.at(i).kind, q.value(2 * i).toString(),
                                                       q.value(2 * i + 1).toByteArray(), &fault);
            if (!v) {
                if (fault == Fault::Shape) {
                    QList<qint64>& ids = m_table.shapeFaults[m_table.columns.at(i).name];
                    if (ids.isEmpty() || ids.last() != key)
                        ids.append(key);
                } else if (!rowFaults.contains(fault)) {
                    rowFaults.insert(fault);
                    m_table.faults[fault].append(key);
                }
                continue;
            }
            addToChecksum(hash, *v);
        }
    }
    if (q.lastError().isValid())
        return MigrationTexts::readError(m_table.file, sqlErrorText(q.lastError()));
    m_table.checksum = hash.result();

    // A deleted last row's key is never given again, as the file promises.
    q.prepare(u"SELECT seq FROM sqlite_sequence WHERE name = ? COLLATE NOCASE"_s);
    q.addBindValue(m_table.name);
    if (q.exec() && q.next())
        greatest = qMax(greatest, q.value(0).toLongLong());
    m_table.nextKey = greatest + 1;
    return {};
}

QString MigrationSource::faults() const
{
    QStringList lines;
    if (m_table.faults.contains(Fault::Nul))
        lines << MigrationTexts::nul(m_table.name, m_table.faults.value(Fault::Nul));
    if (m_table.faults.contains(Fault::NotUtf8))
        lines << MigrationTexts::notUtf8(m_table.what, m_table.faults.value(Fault::NotUtf8));
    for (auto it = m_table.shapeFaults.cbegin(); it != m_table.shapeFaults.cend(); ++it)
        lines << MigrationTexts::shape(m_table.what, it.value(), it.key());
    return lines.join(u'\n');
}

QSqlQuery MigrationSource::rows(QString* message) const
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (!q.exec(sourceSelect(m_table)))
        *message = MigrationTexts::readError(m_table.file, sqlErrorText(q.lastError()));
    return q;
}
