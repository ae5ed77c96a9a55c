#include "StoreMigration.h"

#include "DatabaseUrl.h"
#include "FieldClass.h"
#include "ServerConnection.h"
#include "SqlErrorText.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QtEndian>

#include <limits>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// How long a clerk's program writing to a file is waited for.
constexpr int BusyTimeoutMs = 10000;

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

struct Table
{
    QString name; // as the files name it
    QString file; // the file holding it
    QString what; // its rows, as the messages call them
    QString connection;
    QList<Column> columns; // the key first
    qint64 rows = 0;
    qint64 nextKey = 1; // past every key the file has given, deleted rows' too
    QByteArray checksum;
    QMap<Fault, QList<qint64>> faults;
    QMap<QString, QList<qint64>> shapeFaults; // by column
};

QString joinedIds(const QList<qint64>& ids)
{
    QStringList out;
    for (const qint64 id : ids)
        out.append(QString::number(id));
    return out.join(u"、"_s);
}

void addToChecksum(QCryptographicHash& hash, const Value& value)
{
    if (!value) {
        hash.addData(QByteArrayView("\0", 1));
        return;
    }
    const quint64 length = qToBigEndian(quint64(value->size()));
    hash.addData(QByteArrayView("\1", 1));
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(&length), sizeof length));
    hash.addData(*value);
}

// The value of one column of the file as the server will hold it; no value
// (and the fault) when it cannot hold it as it is.
std::optional<Value> serverValue(Kind kind, const QString& type, const QByteArray& bytes, Fault* fault)
{
    if (type == u"null"_s)
        return Value();
    switch (kind) {
    case Kind::Integer: {
        bool ok = false;
        const qint64 n = bytes.toLongLong(&ok);
        if (type == u"integer"_s && ok && n >= std::numeric_limits<qint32>::min() &&
            n <= std::numeric_limits<qint32>::max())
            return Value(bytes);
        break;
    }
    case Kind::Date: {
        const QString text = QString::fromLatin1(bytes);
        if (type == u"text"_s && QDate::fromString(text, u"yyyy-MM-dd"_s).isValid() && text.size() == 10)
            return Value(bytes);
        break;
    }
    case Kind::Text: {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString text = utf8(bytes);
        if (utf8.hasError()) {
            *fault = Fault::NotUtf8;
            return std::nullopt;
        }
        if (text.contains(QChar(0))) {
            *fault = Fault::Nul;
            return std::nullopt;
        }
        return Value(bytes);
    }
    }
    *fault = Fault::Shape;
    return std::nullopt;
}

QVariant boundValue(Kind kind, const Value& value)
{
    if (!value)
        return QVariant(QMetaType::fromType<QString>());
    switch (kind) {
    case Kind::Integer:
        return QVariant(value->toLongLong());
    case Kind::Date:
        return QVariant(QDate::fromString(QString::fromLatin1(*value), u"yyyy-MM-dd"_s));
    case Kind::Text: {
        // An empty text stays one: a null string would be bound as NULL.
        const QString text = QString::fromUtf8(*value);
        return QVariant(text.isNull() ? u""_s : text);
    }
    }
    return {};
}

// The statement that reads a table of a file in key order, each column as
// its storage class and its bytes.
QString sourceSelect(const Table& t)
{
    QStringList out;
    for (const Column& c : t.columns)
        out << u"typeof(\"%1\"), CAST(\"%1\" AS BLOB)"_s.arg(c.name);
    return u"SELECT "_s + out.join(u", "_s) +
           u" FROM \"%1\" ORDER BY \"%2\""_s.arg(t.name, t.columns.first().name);
}

// The same values read back from the server, written out as the file's are.
QString serverSelect(const Table& t)
{
    QStringList out;
    for (const Column& c : t.columns) {
        const QString name = c.name.toLower();
        out << (c.kind == Kind::Date ? u"to_char(%1, 'YYYY-MM-DD')"_s.arg(name) : name + u"::text"_s);
    }
    // The key named with its table: the bare name would order by the text
    // written out above it, 10 before 2.
    return u"SELECT "_s + out.join(u", "_s) +
           u" FROM %1 ORDER BY %1.%2"_s.arg(t.name.toLower(), t.columns.first().name.toLower());
}

QString readErrorText(const Table& t, const QString& detail)
{
    return u"读取 %1 时出错，没有迁移任何数据：%2"_s.arg(t.file, detail);
}

QString serverErrorText(const QString& server, const QString& detail)
{
    return u"向数据库服务器 %1 迁移时出错，没有迁移任何数据：%2"_s.arg(server, detail.simplified());
}

// The columns of a table of the file, the key first, with the kind the
// server gives them. Empty on success, else why not.
QString readColumns(QSqlDatabase& db, Table& t)
{
    QSqlQuery q(db);
    q.prepare(u"SELECT name, type, pk FROM pragma_table_info(?)"_s);
    q.addBindValue(t.name);
    if (!q.exec())
        return readErrorText(t, sqlErrorText(q.lastError()));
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
            return u"%1 的 %2 表中 %3 列的类型“%4”不能迁移，没有迁移任何数据。"_s.arg(t.file, t.name, name,
                                                                                      type);
        }
        if (q.value(2).toInt() == 1)
            t.columns.prepend({name, kind});
        else
            t.columns.append({name, kind});
    }
    if (t.columns.isEmpty())
        return readErrorText(t, u"no such table: "_s + t.name);
    if (t.columns.first().kind != Kind::Integer)
        return readErrorText(t, u"the table has no integer key"_s);
    return {};
}

// Reads every row of the file's table: the faults, the checksum, the count
// and the next key. Empty on success (faults or not), else why not.
QString survey(QSqlDatabase& db, Table& t)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sourceSelect(t)))
        return readErrorText(t, sqlErrorText(q.lastError()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 greatest = 0;
    while (q.next()) {
        ++t.rows;
        const qint64 key = q.value(1).toByteArray().toLongLong();
        greatest = qMax(greatest, key);
        QSet<Fault> rowFaults;
        for (int i = 0; i < t.columns.size(); ++i) {
            Fault fault = Fault::Shape;
            const std::optional<Value> v = serverValue(t.columns.at(i).kind, q.value(2 * i).toString(),
                                                       q.value(2 * i + 1).toByteArray(), &fault);
            if (!v) {
                if (fault == Fault::Shape) {
                    QList<qint64>& ids = t.shapeFaults[t.columns.at(i).name];
                    if (ids.isEmpty() || ids.last() != key)
                        ids.append(key);
                } else if (!rowFaults.contains(fault)) {
                    rowFaults.insert(fault);
                    t.faults[fault].append(key);
                }
                continue;
            }
            addToChecksum(hash, *v);
        }
    }
    if (q.lastError().isValid())
        return readErrorText(t, sqlErrorText(q.lastError()));
    t.checksum = hash.result();

    // A deleted last row's key is never given again, as the file promises.
    q.prepare(u"SELECT seq FROM sqlite_sequence WHERE name = ? COLLATE NOCASE"_s);
    q.addBindValue(t.name);
    if (q.exec() && q.next())
        greatest = qMax(greatest, q.value(0).toLongLong());
    t.nextKey = greatest + 1;
    return {};
}

QString faultText(const Table& t)
{
    QStringList lines;
    if (t.faults.contains(Fault::Nul))
        lines << StoreMigration::nulText(t.name, t.faults.value(Fault::Nul));
    if (t.faults.contains(Fault::NotUtf8))
        lines << u"%1 %2 中含有不是 UTF-8 的文字，数据库服务器不能保存，没有迁移任何数据。"_s.arg(
            t.what, joinedIds(t.faults.value(Fault::NotUtf8)));
    for (auto it = t.shapeFaults.cbegin(); it != t.shapeFaults.cend(); ++it) {
        lines << u"%1 %2 的 %3 列的值数据库服务器不能照原样保存，没有迁移任何数据。"_s.arg(
            t.what, joinedIds(it.value()), it.key());
    }
    return lines.join(u'\n');
}

// Runs a statement on the server; false with the message set when it failed.
bool onServer(QSqlQuery& q, const QString& server, const QString& sql, const QVariantList& values,
              QString* message)
{
    q.setForwardOnly(true);
    bool ok = false;
    if (values.isEmpty()) {
        ok = q.exec(sql);
    } else if (q.prepare(sql)) {
        for (const QVariant& v : values)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok)
        *message = serverErrorText(server, sqlErrorText(q.lastError()));
    return ok;
}

// The rows of the table on the server; -1 with the message set when it could not be asked.
qint64 serverCount(QSqlDatabase& db, const QString& server, const Table& t, QString* message)
{
    QSqlQuery q(db);
    if (!onServer(q, server, u"SELECT count(*) FROM "_s + t.name.toLower(), {}, message))
        return -1;
    return q.next() ? q.value(0).toLongLong() : -1;
}

// The server's columns must be the file's, no more and no fewer.
QString compareColumns(QSqlDatabase& db, const QString& server, const Table& t)
{
    QSqlQuery q(db);
    QString message;
    if (!onServer(q, server,
                  u"SELECT column_name FROM information_schema.columns WHERE table_schema = "
                  "current_schema() AND table_name = ?"_s,
                  {t.name.toLower()}, &message))
        return message;
    QStringList onServerSide;
    while (q.next())
        onServerSide << q.value(0).toString().toLower();
    QStringList inFile;
    for (const Column& c : t.columns)
        inFile << c.name.toLower();
    QStringList notOnServer, notInFile;
    for (const QString& name : std::as_const(inFile)) {
        if (!onServerSide.contains(name))
            notOnServer << name;
    }
    for (const QString& name : std::as_const(onServerSide)) {
        if (!inFile.contains(name))
            notInFile << name;
    }
    if (notOnServer.isEmpty() && notInFile.isEmpty())
        return {};
    return u"数据库服务器 %1 上的 %2 表与 %3 的不同（服务器上没有的列：%4；本机没有的列：%5），没有迁移任何数据。"_s
        .arg(server, t.name, t.file, notOnServer.isEmpty() ? u"无"_s : notOnServer.join(u", "_s),
             notInFile.isEmpty() ? u"无"_s : notInFile.join(u", "_s));
}

QString copyRows(QSqlDatabase& source, QSqlDatabase& target, const QString& server, const Table& t)
{
    QSqlQuery read(source);
    read.setForwardOnly(true);
    if (!read.exec(sourceSelect(t)))
        return readErrorText(t, sqlErrorText(read.lastError()));
    QStringList names, marks;
    for (const Column& c : t.columns) {
        names << c.name.toLower();
        marks << u"?"_s;
    }
    QSqlQuery write(target);
    if (!write.prepare(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(t.name.toLower(), names.join(u", "_s),
                                                                marks.join(u", "_s))))
        return serverErrorText(server, sqlErrorText(write.lastError()));
    while (read.next()) {
        for (int i = 0; i < t.columns.size(); ++i) {
            Fault fault = Fault::Shape;
            const std::optional<Value> v = serverValue(t.columns.at(i).kind, read.value(2 * i).toString(),
                                                       read.value(2 * i + 1).toByteArray(), &fault);
            // The survey has refused every row with a fault, and the file is
            // held against writers since.
            write.bindValue(i, boundValue(t.columns.at(i).kind, v.value_or(Value())));
        }
        if (!write.exec())
            return serverErrorText(server, sqlErrorText(write.lastError()));
    }
    if (read.lastError().isValid())
        return readErrorText(t, sqlErrorText(read.lastError()));
    return {};
}

// Where the copy first differs from the file, walking both in key order:
// the table, the row's ID and the column, or the ID found on one side only.
// Empty when no difference is found, or when either could not be read.
QString whereDifferent(QSqlDatabase& source, QSqlDatabase& db, const Table& t)
{
    QSqlQuery mine(source);
    mine.setForwardOnly(true);
    QSqlQuery theirs(db);
    theirs.setForwardOnly(true);
    if (!mine.exec(sourceSelect(t)) || !theirs.exec(serverSelect(t)))
        return {};
    for (;;) {
        const bool here = mine.next();
        const bool there = theirs.next();
        if (!here && !there)
            return {};
        if (here != there) {
            const QString id =
                here ? QString::fromLatin1(mine.value(1).toByteArray()) : theirs.value(0).toString();
            return here ? u"%1 表 ID %2 只在本机"_s.arg(t.name, id)
                        : u"%1 表 ID %2 只在数据库服务器上"_s.arg(t.name, id);
        }
        const QString id = QString::fromLatin1(mine.value(1).toByteArray());
        if (theirs.value(0).toString() != id) {
            return u"%1 表 ID %2 和 ID %3 对不上"_s.arg(t.name, id, theirs.value(0).toString());
        }
        for (int i = 0; i < t.columns.size(); ++i) {
            Fault fault = Fault::Shape;
            const std::optional<Value> expected =
                serverValue(t.columns.at(i).kind, mine.value(2 * i).toString(),
                            mine.value(2 * i + 1).toByteArray(), &fault);
            const QVariant v = theirs.value(i);
            const Value found = v.isNull() ? Value() : Value(v.toString().toUtf8());
            // Empty and null byte arrays are the same empty text.
            if (!expected || expected->has_value() != found.has_value() || (found && **expected != *found))
                return u"%1 表 ID %2 的 %3 列"_s.arg(t.name, id, t.columns.at(i).name);
        }
    }
}

// The copy read back: its count and checksum must be the file's. A
// difference is named by its table, row and column.
QString verify(QSqlDatabase& source, QSqlDatabase& db, const QString& server, const Table& t)
{
    QSqlQuery q(db);
    QString message;
    if (!onServer(q, server, serverSelect(t), {}, &message))
        return message;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 rows = 0;
    while (q.next()) {
        ++rows;
        for (int i = 0; i < t.columns.size(); ++i) {
            const QVariant v = q.value(i);
            addToChecksum(hash, v.isNull() ? Value() : Value(v.toString().toUtf8()));
        }
    }
    if (q.lastError().isValid())
        return serverErrorText(server, sqlErrorText(q.lastError()));
    if (rows == t.rows && hash.result() == t.checksum)
        return {};
    const QString where = whereDifferent(source, db, t);
    const QString at = where.isEmpty() ? QString() : u"（"_s + where + u"）"_s;
    if (rows != t.rows) {
        return u"迁移后核对不符：%1本机 %2 条，数据库服务器上 %3 条%4。没有迁移任何数据。"_s.arg(t.what)
            .arg(t.rows)
            .arg(rows)
            .arg(at);
    }
    return u"迁移后核对不符：数据库服务器上的%1与本机的不一致%2。没有迁移任何数据。"_s.arg(t.what, at);
}

// Inside the server's transaction: the database found empty and held so,
// both tables copied, their key counters moved on, the copy checked.
QString fill(QSqlDatabase& db, const QString& server, const Table& dealers, const Table& declarations)
{
    QString message;
    QSqlQuery lock(db);
    // No seat writes between finding the database empty and the commit.
    if (!onServer(lock, server, u"LOCK TABLE enterprise, taxvalues IN EXCLUSIVE MODE"_s, {}, &message))
        return message;
    const qint64 dealersThere = serverCount(db, server, dealers, &message);
    const qint64 declarationsThere = serverCount(db, server, declarations, &message);
    if (!message.isEmpty())
        return message;
    if (dealersThere != 0 || declarationsThere != 0)
        return StoreMigration::notEmptyText(server, dealersThere, declarationsThere);
    for (const Table* t : {&dealers, &declarations}) {
        QSqlDatabase source = QSqlDatabase::database(t->connection, false);
        message = copyRows(source, db, server, *t);
        if (message.isEmpty())
            message = verify(source, db, server, *t);
        if (!message.isEmpty())
            return message;
    }
    // Last: a sequence's step is not undone by a rollback, and only the
    // commit may fail after this.
    for (const Table* t : {&dealers, &declarations}) {
        QSqlQuery sequence(db);
        if (!onServer(sequence, server,
                      u"SELECT setval(pg_get_serial_sequence('%1', '%2'), ?, false)"_s.arg(
                          t->name.toLower(), t->columns.first().name.toLower()),
                      {t->nextKey}, &message))
            return message;
    }
    return {};
}

} // namespace

StoreMigration::StoreMigration(const QString& businessFile, const QString& dealerFile)
    : m_businessFile(businessFile), m_dealerFile(dealerFile)
{
}

StoreMigration::~StoreMigration()
{
    // The files were only read: their transactions end without a change.
    for (const QString& name : std::as_const(m_sources)) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen()) {
                QSqlQuery(u"ROLLBACK"_s, db).finish();
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
    }
    if (!m_target.isEmpty()) {
        QSqlDatabase::database(m_target, false).close();
        QSqlDatabase::removeDatabase(m_target);
    }
}

QString StoreMigration::missingFileText(const QString& file)
{
    return u"没有找到 %1，没有可迁移的数据。"_s.arg(file);
}

QString StoreMigration::notEmptyText(const QString& server, qint64 dealers, qint64 declarations)
{
    return u"数据库服务器 %1 上已经有数据（企业信息 %2 条，申报信息 %3 条），只能迁移到空的数据库，没有迁移任何数据。"_s
        .arg(server)
        .arg(dealers)
        .arg(declarations);
}

QString StoreMigration::nulText(const QString& table, const QList<qint64>& ids)
{
    const bool dealers = table.compare(u"Enterprise"_s, Qt::CaseInsensitive) == 0;
    return u"%1 %2 中含有数据库服务器不能保存的空字符(U+0000)，没有迁移任何数据。请先在 %3 中改正后再迁移。"_s
        .arg(dealers ? u"企业信息"_s : u"申报信息"_s, joinedIds(ids), dealers ? u"Selvane"_s : u"Vardeck"_s);
}

StoreMigration::Result StoreMigration::run(const DatabaseUrl& target)
{
    Result result;
    Table dealers{u"Enterprise"_s, m_dealerFile, u"企业信息"_s, {}, {}, 0, 1, {}, {}, {}};
    Table declarations{u"TaxValues"_s, m_businessFile, u"申报信息"_s, {}, {}, 0, 1, {}, {}, {}};
    const QString server = target.describe();

    // The files first: a store the server cannot take is refused before the
    // server is asked anything.
    QStringList faults;
    for (Table* t : {&dealers, &declarations}) {
        if (!QFileInfo(t->file).isFile()) {
            result.message = missingFileText(t->file);
            return result;
        }
        t->connection = u"vardeck-migrate-source-%1"_s.arg(m_sources.size());
        m_sources << t->connection;
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, t->connection);
        db.setDatabaseName(t->file);
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(BusyTimeoutMs));
        if (!db.open()) {
            result.message = readErrorText(*t, sqlErrorText(db.lastError()));
            return result;
        }
        // Held against writers until the end: what is read is what is copied.
        QSqlQuery begin(db);
        if (!begin.exec(u"BEGIN IMMEDIATE"_s))
            result.message = readErrorText(*t, sqlErrorText(begin.lastError()));
        if (result.message.isEmpty())
            result.message = readColumns(db, *t);
        if (result.message.isEmpty())
            result.message = survey(db, *t);
        if (!result.message.isEmpty())
            return result;
        const QString text = faultText(*t);
        if (!text.isEmpty())
            faults << text;
    }
    if (!faults.isEmpty()) {
        result.message = faults.join(u'\n');
        return result;
    }
    for (const Table* t : {&dealers, &declarations}) {
        if (t->nextKey > std::numeric_limits<qint32>::max()) {
            result.message =
                u"%1 的编号已用到 %2，超出了数据库服务器上的编号范围，没有迁移任何数据。"_s.arg(t->file).arg(
                    t->nextKey - 1);
            return result;
        }
    }

    m_target = u"vardeck-migrate-target"_s;
    result.message = ServerConnection::open(target, m_target);
    if (!result.message.isEmpty()) {
        m_target.clear();
        return result;
    }
    QSqlDatabase db = QSqlDatabase::database(m_target, false);
    // The whole store moves in one transaction, which may take longer than
    // a seat's step is let run and read the files between its statements.
    for (const QString& set :
         {u"SET statement_timeout = 0"_s, u"SET idle_in_transaction_session_timeout = 0"_s}) {
        QSqlQuery q(db);
        if (!q.exec(set)) {
            result.message = serverErrorText(server, sqlErrorText(q.lastError()));
            return result;
        }
    }
    for (const Table* t : {&dealers, &declarations}) {
        result.message = compareColumns(db, server, *t);
        if (!result.message.isEmpty())
            return result;
    }
    if (!db.transaction()) {
        result.message = serverErrorText(server, sqlErrorText(db.lastError()));
        return result;
    }
    result.message = fill(db, server, dealers, declarations);
    if (result.message.isEmpty() && !db.commit())
        result.message = serverErrorText(server, sqlErrorText(db.lastError()));
    if (!result.message.isEmpty()) {
        db.rollback();
        return result;
    }
    result.done = true;
    result.dealers = dealers.rows;
    result.declarations = declarations.rows;
    return result;
}
