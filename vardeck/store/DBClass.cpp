#include "DBClass.h"

#include "BizDataSchema.h"
#include "JetDialect.h"

#include <algorithm>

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

namespace {

constexpr int VinLength = 17;

bool isAsciiLetterOrDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

QString asciiUpper(QStringView s)
{
    QString out = s.toString();
    for (QChar& c : out) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    }
    return out;
}

} // namespace

QString DBClass::vinWindowKey(const QString& text)
{
    if (text.size() != VinLength || !std::all_of(text.begin(), text.end(), isAsciiLetterOrDigit))
        return {};
    return asciiUpper(text);
}

QStringList DBClass::vinWindows(const QString& payload)
{
    QStringList windows;
    qsizetype runStart = 0;
    for (qsizetype i = 0; i <= payload.size(); ++i) {
        if (i < payload.size() && isAsciiLetterOrDigit(payload[i]))
            continue;
        for (qsizetype start = runStart; start + VinLength <= i; ++start)
            windows.append(asciiUpper(QStringView(payload).mid(start, VinLength)));
        runStart = i + 1;
    }
    windows.removeDuplicates();
    return windows;
}

bool DBClass::PayloadContains(const QString& text, bool* ok)
{
    std::optional<RecordSet> rs;
    if (const QString key = vinWindowKey(text); !key.isNull()) {
        rs = select(u"SELECT EXISTS (SELECT 1 FROM TaxValuesVin WHERE Win = ?)"_s, {key});
    } else if (text.toUcs4().size() >= 3) {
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

bool DBClass::PayloadStored(const QString& payload, bool* ok)
{
    if (ok)
        *ok = false;
    // Only rows holding every window of the payload can hold the payload:
    // a window no row holds rules it out at once, and the rarest one names
    // the few rows whose payloads are compared whole. A dealer's own numbers
    // are in all its payloads, so the count stops where it no longer helps.
    const QStringList windows = vinWindows(payload);
    QString rarest;
    qint64 rarestCount = -1;
    for (const QString& window : windows) {
        const std::optional<RecordSet> rs =
            select(u"SELECT count(*) FROM (SELECT 1 FROM TaxValuesVin WHERE Win = ? LIMIT 64)"_s, {window});
        if (!rs)
            return false;
        const qint64 count = rs->value(0).toLongLong();
        if (count == 0) {
            if (ok)
                *ok = true;
            return false;
        }
        if (rarestCount < 0 || count < rarestCount) {
            rarest = window;
            rarestCount = count;
        }
    }
    std::optional<RecordSet> rs;
    if (rarest.isNull()) {
        // No run long enough: every payload is compared.
        rs = select(u"SELECT EXISTS (SELECT 1 FROM TaxValues WHERE TaxValues = ?)"_s, {payload});
    } else {
        rs = select(u"SELECT EXISTS (SELECT 1 FROM TaxValues WHERE TaxValues = ? AND ID IN "
                    "(SELECT ID FROM TaxValuesVin WHERE Win = ?))"_s,
                    {payload, rarest});
    }
    if (ok)
        *ok = rs.has_value();
    return rs && rs->value(0).toLongLong() != 0;
}
