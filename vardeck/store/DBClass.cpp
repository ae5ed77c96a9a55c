#include "DBClass.h"

#include "BizDataSchema.h"
#include "JetDialect.h"

using namespace Qt::Literals::StringLiterals;

DBClass::DBClass(const QString& bizDataFile) : RecordStore(bizDataFile, BizDataSchema::migrations(), true) {}

QString DBClass::DeleteRec(const QString& sTable, const QString& sField, const QString& sValue)
{
    if (!isConnected())
        return fail(connectionError());
    const std::optional<QVariant> value = JetDialect::parseLiteral(sValue);
    if (!value)
        return fail(u"not a single value in the where clause: "_s + sValue);
    return deleteRows(sTable, sField, *value);
}

QString DBClass::payloadSearchStatement()
{
    // The trigram index finds the payloads holding every trigram of the
    // text in a row, folding case more widely than LIKE does; instr() on
    // lower() then keeps exactly what LIKE '%text%' (wildcards escaped) would
    // find, since lower() and LIKE both fold ASCII letters only.
    // Not a LIKE on the index: SQLite 3.40 passes it a LIKE with an ESCAPE
    // clause as a scan of every payload, and without one answers wrongly when
    // the text has runs shorter than three characters but longer than three
    // bytes (Chinese, for instance).
    return u"SELECT EXISTS (SELECT 1 FROM TaxValuesText WHERE TaxValuesText MATCH ? "
           "AND instr(lower(TaxValues), lower(?)) > 0)"_s;
}

QString DBClass::payloadSearchPhrase(const QString& text)
{
    return u'"' + QString(text).replace(u'"', u"\"\""_s) + u'"';
}

bool DBClass::PayloadContains(const QString& text, bool* ok)
{
    const QString t = text.isNull() ? u""_s : text; // a null text would bind as NULL
    std::optional<RecordSet> rs;
    if (t.toUcs4().size() >= 3) {
        rs = select(payloadSearchStatement(), {payloadSearchPhrase(t), t});
    } else {
        // No trigram to look up: read every payload.
        rs = select(u"SELECT EXISTS (SELECT 1 FROM TaxValues WHERE instr(lower(TaxValues), lower(?)) > 0)"_s, {t});
    }
    if (ok)
        *ok = rs.has_value();
    return rs && rs->value(0).toLongLong() != 0;
}
