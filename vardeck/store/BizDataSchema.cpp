#include "BizDataSchema.h"

using namespace Qt::Literals::StringLiterals;

QList<SchemaMigration> BizDataSchema::migrations()
{
    return {
        {1,
         {u"CREATE TABLE IF NOT EXISTS TaxValues ("
          "ID INTEGER PRIMARY KEY AUTOINCREMENT, TaxValues TEXT, FillDate DATE, EID INTEGER, "
          "NSRMC TEXT, ZJZL TEXT, ZJHM TEXT, NSRDZ TEXT, NSRDH TEXT, NSRYB TEXT, FKFS TEXT, KHYH TEXT, "
          "KHYHZH TEXT, KPRQ TEXT, FPHM TEXT, FPDM TEXT, JSHJ TEXT, ZZSSL TEXT, CLLB TEXT, SCQYMC TEXT, "
          "FDJHM TEXT, CLPZ TEXT, CLSBH TEXT, CPXH TEXT, DW TEXT, RKRQ DATE)"_s,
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
        {3, {u"CREATE INDEX IF NOT EXISTS TaxValues_NUL ON TaxValues(ID) WHERE instr(TaxValues, char(0)) > 0"_s}},
    };
}
