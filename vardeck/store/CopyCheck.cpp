#include "store/CopyCheck.h"

#include "store/MigrationSource.h"
#include "store/MigrationTexts.h"
#include "store/SqlErrorText.h"

#include <QCryptographicHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace Migration {

namespace {

// A value read back from the server, written out as the file's are.
Value readBack(const QVariant& v)
{
    return v.isNull() ? Value() : Value(v.toString().toUtf8());
}

// Where the copy first differs from the file, walking both in key order:
// the table, the row's ID and the column, or the ID found on one side only.
// Empty when no difference is found, or when either could not be read.
QString whereDifferent(const MigrationSource& source, QSqlDatabase& server)
{
    const Table& t = source.table();
    QString unread;
    QSqlQuery mine = source.rows(&unread);
    QSqlQuery theirs(server);
    theirs.setForwardOnly(true);
    if (!unread.isEmpty() || !theirs.exec(serverSelect(t)))
        return {};
    for (;;) {
        const bool here = mine.next();
        const bool there = theirs.next();
        if (!here && !there)
            return {};
        if (here != there) {
            return here ? MigrationTexts::onlyInFile(t.name, QString::fromLatin1(mine.value(1).toByteArray()))
                        : MigrationTexts::onlyOnServer(t.name, theirs.value(0).toString());
        }
        const QString id = QString::fromLatin1(mine.value(1).toByteArray());
        if (theirs.value(0).toString() != id)
            return MigrationTexts::keysDiffer(t.name, id, theirs.value(0).toString());
        for (int i = 0; i < t.columns.size(); ++i) {
            Fault fault = Fault::Shape;
            const std::optional<Value> expected =
                serverValue(t.columns.at(i).kind, mine.value(2 * i).toString(),
                            mine.value(2 * i + 1).toByteArray(), &fault);
            const Value found = readBack(theirs.value(i));
            // Empty and null byte arrays are the same empty text.
            if (!expected || expected->has_value() != found.has_value() || (found && **expected != *found))
                return MigrationTexts::columnDiffers(t.name, id, t.columns.at(i).name);
        }
    }
}

} // namespace

QString checkCopy(QSqlDatabase& server, const QString& serverName, const MigrationSource& source)
{
    const Table& t = source.table();
    QSqlQuery q(server);
    q.setForwardOnly(true);
    if (!q.exec(serverSelect(t)))
        return MigrationTexts::serverError(serverName, sqlErrorText(q.lastError()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 rows = 0;
    while (q.next()) {
        ++rows;
        for (int i = 0; i < t.columns.size(); ++i)
            addToChecksum(hash, readBack(q.value(i)));
    }
    if (q.lastError().isValid())
        return MigrationTexts::serverError(serverName, sqlErrorText(q.lastError()));
    if (rows == t.rows && hash.result() == t.checksum)
        return {};
    const QString where = whereDifferent(source, server);
    if (rows != t.rows)
        return MigrationTexts::countDiffers(t.what, t.rows, rows, where);
    return MigrationTexts::valuesDiffer(t.what, where);
}

} // namespace Migration
