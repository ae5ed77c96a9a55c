/*
 * Converts values between the file and the server for a move. serverValue checks each value that
 * sourceSelect reads against its column's kind and names the fault when the server cannot take it.
 * boundValue turns an accepted value into what is bound to the insert, and addToChecksum adds it
 * to a running hash. serverSelect reads the copy back in the same text form, so both sides can be
 * hashed alike.
 */
#include "store/MovedTable.h"

#include <QCryptographicHash>
#include <QDate>
#include <QStringDecoder>
#include <QStringList>
#include <QtEndian>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace Migration {

std::optional<Value> serverValue(Kind kind, const QString& type, const QByteArray& bytes, Fault* fault)
{
    // `type` is SQLite's typeof() of the value, and a NULL is accepted for every kind.
    if (type == u"null"_s)
        return Value();
    switch (kind) {
    case Kind::Integer: {
        bool ok = false;
        const qint64 n = bytes.toLongLong(&ok);
        // "2147483648" parses as a qint64 but is past the qint32 maximum, so it ends as Shape. A
        // stored real such as 3.0 is typed "real" and ends as Shape too.
        if (type == u"integer"_s && ok && n >= std::numeric_limits<qint32>::min() &&
            n <= std::numeric_limits<qint32>::max())
            return Value(bytes);
        break;
    }
    case Kind::Date: {
        const QString text = QString::fromLatin1(bytes);
        // The length check requires exactly ten characters, as in "2024-01-05".
        if (type == u"text"_s && QDate::fromString(text, u"yyyy-MM-dd"_s).isValid() && text.size() == 10)
            return Value(bytes);
        break;
    }
    case Kind::Text: {
        // Text takes any storage class, since its bytes came through CAST AS BLOB. The stateless
        // decoder judges each value on its own.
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
    // A NULL is bound as a null QVariant typed as a string.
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

void addToChecksum(QCryptographicHash& hash, const Value& value)
{
    if (!value) {
        // A NULL adds one 0 byte. A value adds a 1 byte, its length as 8 big-endian bytes, then
        // its bytes, so NULL and "" hash differently and ("ab","c") differs from ("a","bc").
        hash.addData(QByteArrayView("\0", 1));
        return;
    }
    const quint64 length = qToBigEndian(quint64(value->size()));
    hash.addData(QByteArrayView("\1", 1));
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(&length), sizeof length));
    hash.addData(*value);
}

QString sourceSelect(const Table& t)
{
    QStringList out;
    for (const Column& c : t.columns)
        out << u"typeof(\"%1\"), CAST(\"%1\" AS BLOB)"_s.arg(c.name);
    return u"SELECT "_s + out.join(u", "_s) +
           u" FROM \"%1\" ORDER BY \"%2\""_s.arg(t.name, t.columns.first().name);
}

QString serverSelect(const Table& t)
{
    QStringList out;
    for (const Column& c : t.columns) {
        const QString name = c.name.toLower();
        // Dates are formatted as the file writes them, and other columns are cast to text, so
        // integers come back as decimal digits.
        out << (c.kind == Kind::Date ? u"to_char(%1, 'YYYY-MM-DD')"_s.arg(name) : name + u"::text"_s);
    }
    // The key named with its table: the bare name would order by the text
    // written out above it, 10 before 2.
    return u"SELECT "_s + out.join(u", "_s) +
           u" FROM %1 ORDER BY %1.%2"_s.arg(t.name.toLower(), t.columns.first().name.toLower());
}

} // namespace Migration
