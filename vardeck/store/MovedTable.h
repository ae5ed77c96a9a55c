#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <optional>

class QCryptographicHash;

// What moving a store's tables from the files onto the server is made of:
// the table on its way, and its values as both sides write them out.
namespace Migration {

enum class Kind
{
    Integer,
    Date,
    Text
};

struct Column
{
    QString name;
    Kind kind;
};

// A value as both sides write it out for the comparison: decimal digits, a
// yyyy-MM-dd date or UTF-8 text. No value: NULL.
using Value = std::optional<QByteArray>;

// What a value may be that the server cannot keep as it is.
enum class Fault
{
    Nul,     // a NUL character in a text
    NotUtf8, // bytes that are no text
    Shape    // not an integer of 32 bits, a date without time, or a text
};

// One table of a file, and what reading every row of it found.
struct Table
{
    QString name;          // as the files name it
    QString file;          // the file holding it
    QString what;          // its rows, as the messages call them
    QList<Column> columns; // the key first
    qint64 rows = 0;
    qint64 nextKey = 1; // past every key the file has given, deleted rows' too
    QByteArray checksum;
    QMap<Fault, QList<qint64>> faults;
    QMap<QString, QList<qint64>> shapeFaults; // by column
};

// The value of one column of the file (its storage class and its bytes) as
// the server will hold it; no value (and the fault) when it cannot hold it
// as it is.
std::optional<Value> serverValue(Kind kind, const QString& type, const QByteArray& bytes, Fault* fault);
// A value the server can hold, as it is bound to the server's statement.
QVariant boundValue(Kind kind, const Value& value);
void addToChecksum(QCryptographicHash& hash, const Value& value);

// The statement that reads a table of a file in key order, each column as
// its storage class and its bytes.
QString sourceSelect(const Table& t);
// The same values read back from the server, written out as the file's are.
QString serverSelect(const Table& t);

} // namespace Migration
