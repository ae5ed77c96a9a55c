#include "DBClass.h"

#include "BizDataSchema.h"
#include "JetDialect.h"

using namespace Qt::Literals::StringLiterals;

DBClass::DBClass(const QString& bizDataFile) : RecordStore(bizDataFile, BizDataSchema::migrations(), true) {}

QString DBClass::DeleteRec(const QString& table, const QString& whereColumn, const QString& whereValue)
{
    if (!isConnected())
        return fail(connectionError());
    const std::optional<QVariant> value = JetDialect::parseLiteral(whereValue);
    if (!value)
        return fail(u"not a single value in the where clause: "_s + whereValue);
    return deleteRows(table, whereColumn, *value);
}

QString DBClass::payloadSearchStatement()
{
    // The index gives the payloads that hold the text's trigrams in a row,
    // folding case more widely than LIKE does; the LIKE, with its wildcards
    // escaped, keeps exactly what it finds. The LIKE is not asked of the
    // index itself: SQLite 3.40 gives it a LIKE with an ESCAPE clause as a
    // scan of every payload, and answers one without ESCAPE wrongly when the
    // text has runs shorter than three characters but longer than three
    // bytes (Chinese).
    return u"SELECT EXISTS (SELECT 1 FROM TaxValuesText WHERE TaxValuesText MATCH ? "
           "AND TaxValues LIKE ? ESCAPE '\\')"_s;
}

QString DBClass::payloadSearchQuery(const QString& text)
{
    // One phrase: the text's trigrams one after the other.
    return u'"' + QString(text).replace(u'"', u"\"\""_s) + u'"';
}

QString DBClass::likePattern(const QString& text)
{
    QString escaped = text;
    escaped.replace(u'\\', u"\\\\"_s).replace(u'%', u"\\%"_s).replace(u'_', u"\\_"_s);
    return u'%' + escaped + u'%';
}

bool DBClass::PayloadContains(const QString& text, bool* ok)
{
    std::optional<RecordSet> rs;
    if (text.toUcs4().size() >= 3) {
        rs = select(payloadSearchStatement(), {payloadSearchQuery(text), likePattern(text)});
    } else {
        // No trigram to look up: every payload is read.
        rs = select(u"SELECT EXISTS (SELECT 1 FROM TaxValues WHERE TaxValues LIKE ? ESCAPE '\\')"_s,
                    {likePattern(text)});
    }
    if (ok)
        *ok = rs.has_value();
    return rs && rs->value(0).toLongLong() != 0;
}
