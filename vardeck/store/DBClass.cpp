#include "store/DBClass.h"

#include "store/BizDataSchema.h"
#include "store/JetDialect.h"
#include "store/PostgresEngine.h"
#include "store/SqliteEngine.h"
#include "store/StoreEngine.h"
#include "store/TaxValuesRow.h"

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace Qt::Literals::StringLiterals;

DBClass::DBClass(const StoreLocation& location) : RecordStore(location, BizDataSchema::migrations(), true) {}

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
    return SqliteEngine::payloadSearchStatement();
}

QString DBClass::serverPayloadSearchStatement()
{
    return PostgresEngine::payloadSearchStatement();
}

QString DBClass::payloadSearchQuery(const QString& text)
{
    return SqliteEngine::payloadSearchQuery(text);
}

QString DBClass::likePattern(const QString& text)
{
    return StoreEngine::likePattern(text);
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
    } else {
        const StoreEngine::Statement search = engine().payloadSearch(text);
        rs = select(search.first, search.second);
    }
    if (ok)
        *ok = rs.has_value();
    return rs && rs->value(0).toLongLong() != 0;
}

std::optional<QSet<QString>> DBClass::heldVinKeys(const QStringList& keys)
{
    QSet<QString> held;
    // A few hundred at a time: far below any engine's limit of bound values.
    constexpr qsizetype PerStatement = 500;
    for (qsizetype from = 0; from < keys.size(); from += PerStatement) {
        const QStringList some = keys.mid(from, PerStatement);
        // One probe of the index a key: the planner takes it even for a
        // table it has no statistics of yet (a store filling up in this very
        // import), where an IN list was answered by reading the whole table.
        const std::optional<RecordSet> rs =
            select(u"SELECT column1 FROM (VALUES "_s + QStringList(some.size(), u"(?)"_s).join(u',') +
                       u") AS k WHERE EXISTS (SELECT 1 FROM TaxValuesVin WHERE Win = k.column1)"_s,
                   QVariantList(some.cbegin(), some.cend()));
        if (!rs)
            return std::nullopt;
        for (RecordSet row = *rs; !row.atEnd(); row.moveNext())
            held.insert(row.value(0).toString());
    }
    return held;
}

QString DBClass::insertDeclarations(const QList<FieldTable>& rows)
{
    if (!isConnected())
        return fail(connectionError());
    if (rows.isEmpty())
        return {};
    // Every row the same columns, as one statement writes them.
    const std::optional<int> columns = filledColumns(rows.constFirst());
    for (const FieldTable& row : rows) {
        if (!columns || filledColumns(row) != columns)
            return fail(spareColumnText());
    }
    return insertRows(u"TaxValues"_s, rows, *columns);
}

std::optional<RecordSet> DBClass::declarationList(std::optional<qint64> dealerId, int limit,
                                                  bool withDealerAndDate)
{
    // The (EID, ID) index gives one dealer's rows newest first without sorting.
    const QString top = limit > 0 ? u"top "_s + QString::number(limit) + u' ' : QString();
    const QString more = withDealerAndDate ? u", EID, FillDate"_s : QString();
    const QString where = dealerId ? u" where EID=?"_s : QString();
    return SelectRec(u"Select "_s + top + u"ID, "_s + engine().bytesOf(u"TaxValues"_s) + more +
                         u" From TaxValues"_s + where + u" order by ID desc"_s,
                     dealerId ? QVariantList{*dealerId} : QVariantList{});
}

void DBClass::releaseFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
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

std::optional<std::pair<QString, QVariantList>> DBClass::samePayloadQuery(const QString& payload,
                                                                          bool* noneHeld)
{
    QString window;
    if (engine().narrowsByVinWindow()) {
        bool ok = false;
        window = rarestWindow(payload, &ok);
        if (!ok)
            return std::nullopt;
        // No row held one of its windows a moment ago; under a write lock
        // taken since, any window still answers exactly.
        if (!window.isNull() && window.isEmpty()) {
            if (noneHeld)
                *noneHeld = true;
            window = vinWindows(payload).constFirst();
        }
    }
    // Compared as stored, letter case and all: a declaration that differs in
    // a letter's case only is another declaration.
    QString sql = u"SELECT ID FROM TaxValues WHERE TaxValues = ?"_s;
    QVariantList params{payload};
    if (!window.isNull()) {
        // Every row holding the payload holds each of its windows; the rarest
        // names the fewest rows to compare.
        sql += u" AND ID IN (SELECT ID FROM TaxValuesVin WHERE Win = ?)"_s;
        params.append(window);
    }
    return std::pair{sql + u" LIMIT 1"_s, params};
}

DBClass::StoreOutcome DBClass::addDeclaration(const QString& payload, const QDate& day, qint64 dealerId,
                                              qint64* newId)
{
    const FieldTable row = TaxValuesRow::forInsert(payload, day, dealerId);
    const auto same = samePayloadQuery(payload);
    if (!same)
        return StoreOutcome::Failed;
    qint64 id = 0;
    switch (writeUnlessFound(u"TaxValues"_s, same->first, same->second,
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
    const auto same = samePayloadQuery(payload);
    if (!same)
        return StoreOutcome::Failed;
    int changed = 0;
    switch (writeUnlessFound(u"TaxValues"_s, same->first, same->second,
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

QString DBClass::rarestWindow(const QString& payload, bool* ok)
{
    *ok = false;
    // Only rows holding every window of the payload can hold the payload:
    // a window no row holds rules it out at once (the empty key says so), and
    // the rarest one names the few rows whose payloads are compared whole. A
    // dealer's own numbers are in all its payloads, so the count stops where
    // it no longer helps. A null result: no run long enough to have windows.
    QString rarest;
    qint64 rarestCount = -1;
    for (const QString& window : vinWindows(payload)) {
        const std::optional<RecordSet> rs =
            select(u"SELECT count(*) FROM (SELECT 1 FROM TaxValuesVin WHERE Win = ? LIMIT 64)"_s, {window});
        if (!rs)
            return {};
        const qint64 count = rs->value(0).toLongLong();
        if (count == 0) {
            *ok = true;
            return u""_s;
        }
        if (rarestCount < 0 || count < rarestCount) {
            rarest = window;
            rarestCount = count;
        }
    }
    *ok = true;
    return rarest;
}

bool DBClass::PayloadStored(const QString& payload, bool* ok)
{
    if (ok)
        *ok = false;
    bool noneHeld = false;
    const auto same = samePayloadQuery(payload, &noneHeld);
    if (!same)
        return false;
    // Outside a write lock a window no row holds answers at once.
    const std::optional<RecordSet> rs =
        noneHeld ? std::optional<RecordSet>(RecordSet()) : select(same->first, same->second);
    if (ok)
        *ok = rs.has_value();
    return rs && !rs->atEnd();
}
