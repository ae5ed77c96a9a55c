#include "DBClass.h"

#include "BizDataSchema.h"
#include "JetDialect.h"
#include "TaxValuesRow.h"

using namespace Qt::Literals::StringLiterals;

DBClass::DBClass(const QString& bizDataFile) : RecordStore(bizDataFile, BizDataSchema::migrations(), true) {}

DBClass::DBClass(const DatabaseUrl& server) : RecordStore(server, true) {}

QString DBClass::DeleteRec(const QString& table, const QString& whereColumn, const QString& whereValue)
{
    if (!isConnected())
        return fail(connectionError());
    const std::optional<QVariant> value = JetDialect::parseLiteral(whereValue);
    if (!value)
        return fail(u"not a single value in the where clause: "_s + whereValue);
    return deleteRows(table, whereColumn, *value);
}

namespace {
// LIKE stops reading a text at a NUL, and the index does not see past one
// either; the few payloads that hold one (stored before values were checked
// for it) are found through their own partial index and read whole.
const QString behindANul = u"OR EXISTS (SELECT 1 FROM TaxValues WHERE instr(TaxValues, char(0)) > 0 "
                           "AND instr(upper(TaxValues), upper(?)) > 0)"_s;
} // namespace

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
           "AND TaxValues LIKE ? ESCAPE '\\') "_s +
           behindANul;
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
    // An empty text is in every payload; bound as NULL it would be in none.
    const QString whole = text.isNull() ? u""_s : text;
    std::optional<RecordSet> rs;
    if (isServer()) {
        // The server keeps no NUL in a text, and its trigram index serves ILIKE.
        rs = select(u"SELECT EXISTS (SELECT 1 FROM TaxValues WHERE TaxValues ILIKE ? ESCAPE '\\')"_s,
                    {likePattern(text)});
    } else if (text.toUcs4().size() >= 3) {
        rs = select(payloadSearchStatement(), {payloadSearchQuery(text), likePattern(text), whole});
    } else {
        // No trigram to look up: every payload is read.
        rs = select(u"SELECT EXISTS (SELECT 1 FROM TaxValues WHERE TaxValues LIKE ? ESCAPE '\\') "_s + behindANul,
                    {likePattern(text), whole});
    }
    if (ok)
        *ok = rs.has_value();
    return rs && rs->value(0).toLongLong() != 0;
}

QString DBClass::payloadShapeError()
{
    return u"要保存的申报数据不是29项,没有保存!!"_s;
}

QString DBClass::refusal(const QString& table, const FieldTable& fields, int columns) const
{
    if (table.compare(u"TaxValues"_s, Qt::CaseInsensitive) != 0)
        return {};
    for (int i = 0; i < columns; ++i) {
        if (fields.name(i).compare(u"TaxValues"_s, Qt::CaseInsensitive) != 0)
            continue;
        // A payload of any other length can never be shown, printed or exported again.
        if (fields.value(i).count(u'\n') != PayloadValues - 1)
            return payloadShapeError();
    }
    return {};
}

namespace {
const QString samePayload = u"SELECT ID FROM TaxValues WHERE TaxValues = ? LIMIT 1"_s;
}

DBClass::StoreOutcome DBClass::addDeclaration(const QString& payload, const QDate& day, qint64 dealerId,
                                              qint64* newId)
{
    const FieldTable row = TaxValuesRow::forInsert(payload, day, dealerId);
    qint64 id = 0;
    switch (writeUnlessFound(samePayload, {payload},
                             [&] { return insertRow(u"TaxValues"_s, row, row.columnCount() - 1, &id); })) {
    case GuardedWrite::Written:
        if (newId)
            *newId = id;
        return StoreOutcome::Stored;
    case GuardedWrite::Found:
        return StoreOutcome::Duplicate;
    case GuardedWrite::Failed:
        break;
    }
    return StoreOutcome::Failed;
}

DBClass::StoreOutcome DBClass::modifyDeclaration(qint64 id, const QString& payload, const QDate& day)
{
    const FieldTable row = TaxValuesRow::forUpdate(payload, day);
    int changed = 0;
    switch (writeUnlessFound(samePayload, {payload},
                             [&] { return updateRows(u"TaxValues"_s, row, u"ID"_s, id, &changed); })) {
    case GuardedWrite::Written:
        return changed > 0 ? StoreOutcome::Stored : StoreOutcome::NoSuchRow;
    case GuardedWrite::Found:
        return StoreOutcome::Duplicate;
    case GuardedWrite::Failed:
        break;
    }
    return StoreOutcome::Failed;
}
