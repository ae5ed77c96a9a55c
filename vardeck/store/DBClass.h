#pragma once

#include "store/RecordStore.h"
#include "store/StoreLocation.h"

#include <QDate>
#include <QSet>

// The declarations' store, over BizData.dbf. InsertRec and InsertRecRID take
// fields with one empty spare column after the pairs.
class DBClass : public RecordStore
{
public:
    // On BizData.dbf (a file path) or a PostgreSQL server.
    explicit DBClass(const StoreLocation& location);

    // whereValue is an SQL literal, as the callers write it: a record number, 'text'.
    QString DeleteRec(const QString& table, const QString& whereColumn, const QString& whereValue);

    // Whether any stored payload, of any dealer, contains text (ASCII letters
    // without regard to case), wherever it stands: also behind a NUL, where
    // LIKE stops looking. ok is false when the question could not be asked;
    // GetErrInfo tells why.
    bool PayloadContains(const QString& text, bool* ok = nullptr);
    // Which of keys (each as vinWindowKey gives it) some stored payload holds,
    // asked in one statement; what PayloadContains answers for each. No
    // value when the store could not be asked; GetErrInfo tells why.
    std::optional<QSet<QString>> heldVinKeys(const QStringList& keys);
    // New declarations in one statement, each row as InsertRecRID takes it
    // (the spare column last, the same columns in each); all or none are
    // written. An import's batch: its duplicate tests are the caller's.
    QString insertDeclarations(const QList<FieldTable>& rows);
    // Whether a declaration holds exactly this payload (compared as stored,
    // letter case and all). ok as in PayloadContains.
    bool PayloadStored(const QString& payload, bool* ok = nullptr);
    // The text upper-cased when it is 17 ASCII letters and digits, the shape
    // the window table answers; a null text for any other shape.
    static QString vinWindowKey(const QString& text);
    // The distinct windows of the payload's runs of 17 or more ASCII letters
    // and digits, upper-cased, as the window table holds them.
    static QStringList vinWindows(const QString& payload);
    // Its statement for texts of three characters or more: the index query
    // (payloadSearchQuery), the pattern (likePattern) and the text itself
    // bound to it.
    static QString payloadSearchStatement();
    // The server's: one ILIKE, which its trigram index serves, bound to likePattern(text).
    static QString serverPayloadSearchStatement();
    static QString payloadSearchQuery(const QString& text);
    // '%text%' with \, % and _ escaped by a backslash.
    static QString likePattern(const QString& text);

    // dealerId's declarations (every dealer's without one), newest first, at
    // most limit of them (all when limit is 0): their ID and their payload as
    // its stored UTF-8 bytes, which spares turning the whole text into a
    // string; withDealerAndDate adds EID and FillDate. No value when the
    // query failed; GetErrInfo tells why.
    std::optional<RecordSet> declarationList(std::optional<qint64> dealerId, int limit,
                                             bool withDealerAndDate = false);
    // Gives the memory of rows read and freed since back to the system;
    // after a long list the allocator would otherwise keep its pages.
    static void releaseFreedMemory();

    // A payload holds exactly this many values, joined by line feeds; the
    // store refuses to write any other into TaxValues.
    static constexpr int PayloadValues = 29;
    static QString payloadShapeError();

    enum class StoreOutcome
    {
        Stored,    // written
        Duplicate, // some row, of any dealer, holds exactly this payload; nothing written
        NoSuchRow, // the row to change has gone; nothing written
        Failed     // a database error, in GetErrInfo; nothing written
    };
    // The duplicate test and the insert of a new declaration of dealerId,
    // under one write lock: programs adding the same declaration at once
    // store it once. newId receives the new row's key.
    StoreOutcome addDeclaration(const QString& payload, const QDate& day, qint64 dealerId, qint64* newId);
    // The same for a change of row id; its dealer stays.
    StoreOutcome modifyDeclaration(qint64 id, const QString& payload, const QDate& day);

protected:
    QString refusal(const QString& table, const FieldTable& fields, int columns) const override;

private:
    // The payload's window that the fewest rows hold; empty (not null) when
    // some window is held by no row, null when the payload has no window.
    // ok is false when the store could not be asked.
    QString rarestWindow(const QString& payload, bool* ok);
    // The statement and values that find a stored row holding exactly
    // payload: the one test of the duplicate check, the add and the change.
    // noneHeld is set when no row held one of the payload's windows as the
    // statement was made. No value when the store could not be asked.
    std::optional<std::pair<QString, QVariantList>> samePayloadQuery(const QString& payload,
                                                                     bool* noneHeld = nullptr);
};
