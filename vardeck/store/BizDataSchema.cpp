#include "store/BizDataSchema.h"

#include "store/NameSearch.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {

// The 17-character windows of the payloads' runs of ASCII letters and
// digits, upper-cased: one row (rid, w) per window of each row (rid, p) of
// source. Such a run lies inside one value, so the payload is first split at
// its line feeds and only values of 17 characters or more are walked: a
// handful of windows a payload instead of one at every character. The split
// goes through a JSON array of the values: backslashes become blanks first,
// so that the quoted text's only escapes are its own, and an escaped NUL
// becomes a blank (text functions would stop at it); both break a run like
// any other character. The positions come from a JSON array of as many zeros
// as the value has windows, because a trigger cannot hold a WITH. A value
// whose characters outside ASCII (two to four bytes each in UTF-8) leave
// fewer than 17 others is not walked either: 4 * characters - bytes is at
// least three times the number of ASCII characters.
QString vinWindows(const QString& source)
{
    return u"SELECT DISTINCT rid, upper(substr(v.value, k.key + 1, 17)) AS w FROM %1, "
           "json_each('[' || replace(replace(json_quote(replace(p, '\\', ' ')), '\\u0000', ' '), '\\n', "
           "'\",\"') || ']') AS v, "
           "json_each('[' || rtrim(replace(printf('%.*c', max(length(v.value) - 16, 0), 'x'), 'x', '0,'), "
           "',') || ']') AS k "
           "WHERE 4 * length(v.value) - length(CAST(v.value AS BLOB)) >= 3 * 17 "
           "AND w NOT GLOB '*[^0-9A-Z]*'"_s.arg(source);
}

// The same windows of one payload, in time linear in its length. The
// payload is split at its line feeds as above, but only to learn each
// value's byte offset and length; the windows are then cut from the payload
// itself as bytes, at a fixed cost each, instead of from the split value as
// characters (each cut then counted the characters before it, and read the
// whole value again: a 200,000-character value took half a minute). An
// ASCII letter or digit is one byte in UTF-8 and every byte of any other
// character is 0x80 or more, so the 17-byte windows of only letters and
// digits are exactly the 17-character ones. A window that holds a NUL is
// shorter than 17 as text and is left out, as is one that holds a
// backslash.
QString vinWindowsOf(const QString& payload)
{
    return u"SELECT DISTINCT upper(CAST(substr(CAST(%1 AS BLOB), s.o + k.key + 1, 17) AS TEXT)) AS w FROM "
           "(SELECT sum(length(CAST(v.value AS BLOB)) + 1) OVER (ORDER BY v.key) - "
           "length(CAST(v.value AS BLOB)) - 1 AS o, length(CAST(v.value AS BLOB)) AS n, "
           "4 * length(v.value) - length(CAST(v.value AS BLOB)) AS a FROM "
           "json_each('[' || replace(replace(json_quote(replace(%1, '\\', ' ')), '\\u0000', ' '), '\\n', "
           "'\",\"') || ']') AS v) AS s, "
           "json_each('[' || rtrim(replace(printf('%.*c', max(s.n - 16, 0), 'x'), 'x', '0,'), ',') || ']') "
           "AS k "
           "WHERE s.a >= 3 * 17 AND w NOT GLOB '*[^0-9A-Z]*' AND length(w) = 17"_s.arg(payload);
}

// The triggers of the window table with the linear walk.
QStringList linearVinTriggers()
{
    const QString insertNew = u"INSERT OR IGNORE INTO TaxValuesVin (Win, ID) SELECT w, new.ID FROM ("_s +
                              vinWindowsOf(u"new.TaxValues"_s) + u");"_s;
    const QString deleteOld = u"DELETE FROM TaxValuesVin WHERE ID = old.ID AND Win IN (SELECT w FROM ("_s +
                              vinWindowsOf(u"old.TaxValues"_s) + u"));"_s;
    return {u"CREATE TRIGGER TaxValuesVin_insert AFTER INSERT ON TaxValues BEGIN "_s + insertNew + u" END"_s,
            u"CREATE TRIGGER TaxValuesVin_delete AFTER DELETE ON TaxValues BEGIN "_s + deleteOld + u" END"_s,
            u"CREATE TRIGGER TaxValuesVin_update AFTER UPDATE OF ID, TaxValues ON TaxValues BEGIN "_s +
                deleteOld + u' ' + insertNew + u" END"_s};
}

QString oneRow(const QString& id, const QString& payload)
{
    return u"(SELECT %1 AS rid, %2 AS p)"_s.arg(id, payload);
}

// The triggers that keep TaxValuesVin in step with every change of TaxValues.
QStringList vinTriggers()
{
    return {u"CREATE TRIGGER TaxValuesVin_insert AFTER INSERT ON TaxValues BEGIN "
            "INSERT OR IGNORE INTO TaxValuesVin (Win, ID) SELECT w, rid FROM ("_s +
                vinWindows(oneRow(u"new.ID"_s, u"new.TaxValues"_s)) + u"); END"_s,
            u"CREATE TRIGGER TaxValuesVin_delete AFTER DELETE ON TaxValues BEGIN "
            "DELETE FROM TaxValuesVin WHERE ID = old.ID AND Win IN (SELECT w FROM ("_s +
                vinWindows(oneRow(u"old.ID"_s, u"old.TaxValues"_s)) + u")); END"_s,
            u"CREATE TRIGGER TaxValuesVin_update AFTER UPDATE OF ID, TaxValues ON TaxValues BEGIN "
            "DELETE FROM TaxValuesVin WHERE ID = old.ID AND Win IN (SELECT w FROM ("_s +
                vinWindows(oneRow(u"old.ID"_s, u"old.TaxValues"_s)) +
                u")); "
                "INSERT OR IGNORE INTO TaxValuesVin (Win, ID) SELECT w, rid FROM ("_s +
                vinWindows(oneRow(u"new.ID"_s, u"new.TaxValues"_s)) + u"); END"_s};
}

} // namespace

QString BizDataSchema::taxValuesColumns(const QString& text, const QString& date, const QString& integer)
{
    static const QStringList textColumns = {
        u"NSRMC"_s, u"ZJZL"_s,   u"ZJHM"_s,  u"NSRDZ"_s, u"NSRDH"_s, u"NSRYB"_s, u"FKFS"_s,
        u"KHYH"_s,  u"KHYHZH"_s, u"KPRQ"_s,  u"FPHM"_s,  u"FPDM"_s,  u"JSHJ"_s,  u"ZZSSL"_s,
        u"CLLB"_s,  u"SCQYMC"_s, u"FDJHM"_s, u"CLPZ"_s,  u"CLSBH"_s, u"CPXH"_s,  u"DW"_s};
    QStringList out = {u"TaxValues "_s + text, u"FillDate "_s + date, u"EID "_s + integer};
    for (const QString& column : textColumns)
        out.append(column + u' ' + text);
    out.append(u"RKRQ "_s + date);
    return out.join(u", "_s);
}

QList<SchemaMigration> BizDataSchema::migrations()
{
    return {
        {1,
         {u"CREATE TABLE IF NOT EXISTS TaxValues (ID INTEGER PRIMARY KEY AUTOINCREMENT, "_s +
              taxValuesColumns(u"TEXT"_s, u"DATE"_s, u"INTEGER"_s) + u')',
          // The dealer's lists: newest first within one EID.
          u"CREATE INDEX IF NOT EXISTS TaxValues_EID_ID ON TaxValues(EID, ID)"_s}},
        // Every invoice the imports read asks whether any stored payload
        // contains its VIN; a trigram index answers that without reading
        // every payload. It reads the payloads from TaxValues itself, and the
        // triggers keep it in step with every change. It keeps positions
        // (the default detail): without them a VIN's trigrams, shared by
        // many payloads, are matched one by one and an absent VIN takes
        // ten times as long to rule out.
        {2,
         {u"CREATE VIRTUAL TABLE TaxValuesText USING fts5("
          "TaxValues, content='TaxValues', content_rowid='ID', tokenize='trigram')"_s,
          u"CREATE TRIGGER TaxValuesText_insert AFTER INSERT ON TaxValues BEGIN "
          "INSERT INTO TaxValuesText(rowid, TaxValues) VALUES (new.ID, new.TaxValues); END"_s,
          u"CREATE TRIGGER TaxValuesText_delete AFTER DELETE ON TaxValues BEGIN "
          "INSERT INTO TaxValuesText(TaxValuesText, rowid, TaxValues) VALUES ('delete', old.ID, "
          "old.TaxValues); "
          "END"_s,
          u"CREATE TRIGGER TaxValuesText_update AFTER UPDATE OF ID, TaxValues ON TaxValues BEGIN "
          "INSERT INTO TaxValuesText(TaxValuesText, rowid, TaxValues) VALUES ('delete', old.ID, "
          "old.TaxValues); "
          "INSERT INTO TaxValuesText(rowid, TaxValues) VALUES (new.ID, new.TaxValues); END"_s,
          // A file made before the index existed brings its rows along.
          u"INSERT INTO TaxValuesText(TaxValuesText) VALUES ('rebuild')"_s}},
        // The index reads a payload only up to a NUL. The few payloads that
        // hold one (stored before values were checked for it) are searched
        // one by one, found through this index.
        {3,
         {u"CREATE INDEX IF NOT EXISTS TaxValues_NUL ON TaxValues(ID) WHERE instr(TaxValues, char(0)) > 0"_s}},
        // A VIN of 17 letters and digits can only lie inside a run of 17 or
        // more of them, so the windows of those runs answer the imports'
        // VIN test with one B-tree lookup; the trigram index keeps every
        // other text. Deleting by (Win, ID) needs no second index. The
        // triggers that keep it come with the next step.
        {4,
         {u"CREATE TABLE TaxValuesVin (Win TEXT NOT NULL, ID INTEGER NOT NULL, PRIMARY KEY (Win, ID)) "
          "WITHOUT ROWID"_s,
          // The rows of a file made before the table.
          u"INSERT OR IGNORE INTO TaxValuesVin (Win, ID) SELECT w, rid FROM ("_s +
              vinWindows(u"(SELECT ID AS rid, TaxValues AS p FROM TaxValues)"_s) + u')'}},
        // The first triggers of the window table walked every character of a
        // payload, which made them most of an insert's cost; the windows they
        // kept are the same, so the table stays as it is.
        {5, QStringList{u"DROP TRIGGER IF EXISTS TaxValuesVin_insert"_s,
                        u"DROP TRIGGER IF EXISTS TaxValuesVin_delete"_s,
                        u"DROP TRIGGER IF EXISTS TaxValuesVin_update"_s} +
                vinTriggers()},
        // Those cut each window from the value as characters, which costs
        // as much as the characters before it: a long value (a buyer's name
        // of many thousand characters) took time growing with its square,
        // holding the write lock. The same windows, cut as bytes.
        {6, QStringList{u"DROP TRIGGER IF EXISTS TaxValuesVin_insert"_s,
                        u"DROP TRIGGER IF EXISTS TaxValuesVin_delete"_s,
                        u"DROP TRIGGER IF EXISTS TaxValuesVin_update"_s} +
                linearVinTriggers()},
        // Finding a declaration by its buyer's name read every payload of
        // the dealer; the names get an index of their own.
        {7, NameSearch::fileSteps()},
    };
}
