/*
 * Keeps dealers in the Enterprise table on top of RecordStore. Adding and changing a dealer both
 * pass a name test and a write to writeUnlessNamed. It turns RecordStore's guarded-write result
 * into m_lastIniOutcome and shows the duplicate warning through the optional prompt. Deletion and
 * the taxpayer-number search are thin wrappers over RecordStore calls.
 */
#include "store/EDBClass.h"

#include "platform/UserPrompt.h"
#include "store/DealerColumns.h"
#include "store/DealerSchema.h"
#include "store/StoreEngine.h"

using namespace Qt::Literals::StringLiterals;

EDBClass::EDBClass(const StoreLocation& location, UserPrompt* prompt, RecordStore* connectionOf)
    : RecordStore(location, DealerSchema::migrations(), false, connectionOf), m_prompt(prompt)
{
}

QString EDBClass::duplicateNameText()
{
    return u"该企业已存在！"_s;
}

QString EDBClass::brokenDealerText()
{
    return u"当前企业信息已经被破坏，请重初始化设置中重新设置企业信息！"_s;
}

QString EDBClass::DeleteRec(const QString& table, const QString& whereColumn, qint64 key)
{
    // With no connection, nothing is deleted and the connection error text is returned through
    // fail.
    if (!isConnected())
        return fail(connectionError());
    return deleteRows(table, whereColumn, key);
}

std::optional<RecordSet> EDBClass::dealersWithTaxerNumber(const QString& part)
{
    // The first by key: the server keeps no order of its own.
    return SelectRec(u"select * from Enterprise where "_s +
                         engine().containsCondition(u"upper(TaxerNo)"_s, u"upper(?)"_s) + u" order by ID"_s,
                     {part.isNull() ? u""_s : part});
}

bool EDBClass::writeUnlessNamed(const QString& test, const QVariantList& params,
                                const std::function<QString()>& write)
{
    // The write runs only when the test query finds no row; both run inside writeUnlessFound.
    switch (writeUnlessFound(u"Enterprise"_s, test, params, write)) {
    case GuardedWrite::Written:
        m_lastIniOutcome = IniOutcome::Done;
        return true;
    case GuardedWrite::Found:
        m_lastIniOutcome = IniOutcome::Duplicate;
        // Shown after the transaction ended, so no lock waits on the clerk.
        if (m_prompt)
            m_prompt->warning(duplicateNameText());
        return false;
    case GuardedWrite::Failed:
        break;
    }
    m_lastIniOutcome = IniOutcome::Failed;
    return false;
}

bool EDBClass::SetIniData(const QString& name, const QString& address, const QString& telephone,
                          const QString& taxerNo, const QString& directorNo, const QString& bankName,
                          const QString& bankNo, const QString& tradeNo, const QString& registNo,
                          qint64* newId)
{
    const FieldTable fields = DealerColumns::fieldTable(
        {name, address, telephone, taxerNo, directorNo, bankName, bankNo, tradeNo, registNo});
    qint64 id = 0;
    // The name is tested trimmed but stored as given in fields; on SQLite the Name column's NOCASE
    // collation makes the test ignore case.
    const bool added = writeUnlessNamed(u"SELECT ID FROM Enterprise WHERE Name = ?"_s, {name.trimmed()}, [&] {
        return insertRow(u"Enterprise"_s, fields, fields.columnCount(), &id);
    });
    // newId is left untouched unless the row was added.
    if (added && newId)
        *newId = id;
    return added;
}

bool EDBClass::ModifyIniData(const QString& name, const QString& address, const QString& telephone,
                             const QString& taxerNo, const QString& directorNo, const QString& bankName,
                             const QString& bankNo, const QString& tradeNo, const QString& registNo,
                             qint64 dealerId)
{
    const FieldTable fields = DealerColumns::fieldTable(
        {name, address, telephone, taxerNo, directorNo, bankName, bankNo, tradeNo, registNo});
    int changed = 0;
    const bool ran = writeUnlessNamed(
        u"SELECT ID FROM Enterprise WHERE Name = ? AND ID <> ?"_s, {name.trimmed(), dealerId},
        [&] { return updateRows(u"Enterprise"_s, fields, u"ID"_s, dealerId, &changed); });
    // A missing key still lets the update run, but with zero rows changed, so the Done set by
    // writeUnlessNamed becomes NoSuchRow while the method returns true.
    if (ran && changed == 0)
        m_lastIniOutcome = IniOutcome::NoSuchRow;
    return ran;
}
