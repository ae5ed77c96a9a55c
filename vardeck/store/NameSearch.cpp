#include "store/NameSearch.h"

#include "store/RecordStore.h"
#include "store/StoreEngine.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Value `position` of a payload in SQLite. The payload becomes a JSON array
// of its values: json_quote writes a line feed as \n, which is cut into
// "," between two values. A backslash of the text (written \\) is set
// aside first as char(1), which json_quote never writes as itself, so that
// a backslash followed by an n stays what it was.
QString fileValue(const QString& payload, int position)
{
    return u"coalesce(json_extract('[' || replace(replace(replace(json_quote(%1), '\\\\', char(1)), '\\n', "
           "'\",\"'), char(1), '\\\\') || ']', '$[%2]'), '')"_s.arg(payload)
               .arg(position - 1);
}

QString fileInsert(const QString& row)
{
    return u"INSERT INTO TaxValuesNames (ID, EID, Name, Vin) SELECT %1.ID, %1.EID, %2, %3 "
           "WHERE instr(%1.TaxValues, char(10)) > 0;"_s.arg(
               row, fileValue(row + u".TaxValues"_s, NameSearch::BuyerPosition),
               fileValue(row + u".TaxValues"_s, NameSearch::VinPosition));
}

const QString fileDelete = u"DELETE FROM TaxValuesNames WHERE ID = old.ID;"_s;

const QString indexInsert = u"INSERT INTO TaxValuesNamesText (rowid, Name) VALUES (new.ID, new.Name);"_s;
const QString indexDelete =
    u"INSERT INTO TaxValuesNamesText (TaxValuesNamesText, rowid, Name) VALUES ('delete', old.ID, old.Name);"_s;

QString serverValue(const QString& payload, int position)
{
    return u"split_part(%1, chr(10), %2)"_s.arg(payload).arg(position);
}

// The trigram index finds three characters or more.
bool indexServes(const QString& text)
{
    return text.toUcs4().size() >= 3;
}

bool isAsciiLetterOrDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// The server's trigrams are of the letters and digits its locale knows:
// under the C locale no Chinese character is one. Three ASCII letters and
// digits in a row give a trigram under any locale; for any other text the
// names are read.
bool serverIndexServes(const QString& text)
{
    int run = 0;
    for (const QChar c : text) {
        run = isAsciiLetterOrDigit(c) ? run + 1 : 0;
        if (run == 3)
            return true;
    }
    return false;
}

} // namespace

QStringList NameSearch::fileSteps()
{
    // Each declaration's name with its dealer and VIN in a small table of
    // their own, so that a search reads no payload: a text of one or two
    // characters is looked for in these rows alone, which takes a fraction of
    // reading the payloads (and of reading the names through the full-text
    // table). The trigram index over the names is case-sensitive: it rules
    // out another letter case before a row is read.
    // A file whose version was set back meanwhile is given them afresh.
    const QString indexTable =
        u"CREATE VIRTUAL TABLE TaxValuesNamesText USING fts5(Name, content='TaxValuesNames', "
        "content_rowid='ID', tokenize='trigram case_sensitive 1')"_s;
    return {
        u"DROP TRIGGER IF EXISTS TaxValuesNames_insert"_s, u"DROP TRIGGER IF EXISTS TaxValuesNames_delete"_s,
        u"DROP TRIGGER IF EXISTS TaxValuesNames_update"_s, u"DROP TABLE IF EXISTS TaxValuesNamesText"_s,
        u"DROP TABLE IF EXISTS TaxValuesNames"_s,
        u"CREATE TABLE TaxValuesNames (ID INTEGER PRIMARY KEY, EID INTEGER, Name TEXT NOT NULL, "
        "Vin TEXT NOT NULL)"_s,
        indexTable,
        u"CREATE TRIGGER TaxValuesNamesText_insert AFTER INSERT ON TaxValuesNames BEGIN "_s + indexInsert +
            u" END"_s,
        u"CREATE TRIGGER TaxValuesNamesText_delete AFTER DELETE ON TaxValuesNames BEGIN "_s + indexDelete +
            u" END"_s,
        u"CREATE TRIGGER TaxValuesNamesText_update AFTER UPDATE ON TaxValuesNames BEGIN "_s + indexDelete +
            u' ' + indexInsert + u" END"_s,
        u"CREATE TRIGGER TaxValuesNames_insert AFTER INSERT ON TaxValues BEGIN "_s + fileInsert(u"new"_s) +
            u" END"_s,
        u"CREATE TRIGGER TaxValuesNames_delete AFTER DELETE ON TaxValues BEGIN "_s + fileDelete + u" END"_s,
        u"CREATE TRIGGER TaxValuesNames_update AFTER UPDATE OF ID, TaxValues, EID ON TaxValues BEGIN "_s +
            fileDelete + u' ' + fileInsert(u"new"_s) + u" END"_s,
        // The rows of a file made before.
        u"INSERT INTO TaxValuesNames (ID, EID, Name, Vin) SELECT ID, EID, %1, %2 FROM TaxValues "
        "WHERE instr(TaxValues, char(10)) > 0"_s.arg(fileValue(u"TaxValues"_s, BuyerPosition),
                                                     fileValue(u"TaxValues"_s, VinPosition))};
}

QStringList NameSearch::serverSteps()
{
    // As on the files: the names in a small table of their own, kept by a
    // trigger whoever writes, with a trigram index that takes new names
    // straight in.
    const QString name = serverValue(u"NEW.TaxValues"_s, BuyerPosition);
    const QString vin = serverValue(u"NEW.TaxValues"_s, VinPosition);
    // A server whose version was set back meanwhile is given them afresh.
    return {u"DROP TRIGGER IF EXISTS TaxValuesNames_keep ON TaxValues"_s,
            u"DROP TABLE IF EXISTS TaxValuesNames"_s,
            u"CREATE TABLE TaxValuesNames (ID integer PRIMARY KEY, EID integer, Name text NOT NULL, "
            "Vin text NOT NULL)"_s,
            u"CREATE INDEX TaxValuesNames_Trigrams ON TaxValuesNames USING gin (Name gin_trgm_ops) "
            "WITH (fastupdate = off)"_s,
            u"CREATE OR REPLACE FUNCTION taxvalues_names_keep() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "IF TG_OP <> 'INSERT' THEN DELETE FROM TaxValuesNames WHERE ID = OLD.ID; END IF; "
            "IF TG_OP <> 'DELETE' AND strpos(NEW.TaxValues, chr(10)) > 0 THEN "
            "INSERT INTO TaxValuesNames (ID, EID, Name, Vin) VALUES (NEW.ID, NEW.EID, %1, %2); END IF; "
            "RETURN NULL; END $$"_s.arg(name, vin),
            u"CREATE TRIGGER TaxValuesNames_keep AFTER INSERT OR DELETE OR UPDATE OF ID, TaxValues, EID "
            "ON TaxValues FOR EACH ROW EXECUTE FUNCTION taxvalues_names_keep()"_s,
            // The rows of a server made before.
            u"INSERT INTO TaxValuesNames (ID, EID, Name, Vin) SELECT ID, EID, %1, %2 FROM TaxValues "
            "WHERE strpos(TaxValues, chr(10)) > 0"_s.arg(serverValue(u"TaxValues"_s, BuyerPosition),
                                                         serverValue(u"TaxValues"_s, VinPosition))};
}

QString NameSearch::serverNamesOf(const QString& rows)
{
    return u"INSERT INTO TaxValuesNames (ID, EID, Name, Vin) SELECT r.ID, r.EID, %1, %2 FROM %3 AS r "
           "WHERE strpos(r.TaxValues, chr(10)) > 0"_s.arg(serverValue(u"r.TaxValues"_s, BuyerPosition),
                                                          serverValue(u"r.TaxValues"_s, VinPosition), rows);
}

std::pair<QString, QVariantList> NameSearch::fileStatement(qint64 dealerId, const QString& typed)
{
    if (indexServes(typed)) {
        // One phrase: the text's trigrams one after the other.
        return {u"SELECT n.ID, n.Name, n.Vin FROM TaxValuesNamesText AS t JOIN TaxValuesNames AS n "
                "ON n.ID = t.rowid WHERE TaxValuesNamesText MATCH ? AND n.EID = ? AND instr(n.Name, ?) > 0 "
                "ORDER BY n.ID DESC"_s,
                {QString(u'"' + QString(typed).replace(u'"', u"\"\""_s) + u'"'), dealerId, typed}};
    }
    return {u"SELECT ID, Name, Vin FROM TaxValuesNames WHERE EID = ? AND instr(Name, ?) > 0 "
            "ORDER BY ID DESC"_s,
            {dealerId, typed}};
}

std::pair<QString, QVariantList> NameSearch::serverStatement(qint64 dealerId, const QString& typed)
{
    QString sql = u"SELECT ID, Name, Vin FROM TaxValuesNames WHERE EID = ? AND "_s;
    QVariantList params;
    if (serverIndexServes(typed)) {
        // ~~ is LIKE with a backslash escaping its wildcards.
        sql += u"Name ~~ ?"_s;
        params = {dealerId, StoreEngine::likePattern(typed)};
    } else {
        sql += u"strpos(Name, ?) > 0"_s;
        params = {dealerId, typed};
    }
    return {sql + u" ORDER BY ID DESC"_s, params};
}

std::optional<QList<NameSearch::Line>> NameSearch::find(qint64 dealerId, const QString& text)
{
    // An empty text bound as NULL would be in no name.
    const auto [sql, params] = m_store.engine().nameSearch(dealerId, text.isNull() ? u""_s : text);
    const std::optional<RecordSet> rs = m_store.SelectRec(sql, params);
    if (!rs)
        return std::nullopt;
    QList<Line> lines;
    lines.reserve(rs->recordCount());
    for (RecordSet row = *rs; !row.atEnd(); row.moveNext())
        lines.append({row.value(0).toLongLong(), row.value(1).toString(), row.value(2).toString()});
    return lines;
}
