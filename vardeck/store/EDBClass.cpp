#include "EDBClass.h"

#include "DealerSchema.h"
#include "UserPrompt.h"

using namespace Qt::Literals::StringLiterals;

namespace {

FieldTable dealerColumns(const QString& name, const QString& address, const QString& telephone,
                             const QString& taxerNo, const QString& directorNo, const QString& bankName,
                             const QString& bankNo, const QString& TradeNo, const QString& RegistNo)
{
    return {{u"Name"_s, name},       {u"Address"_s, address},       {u"Telephone"_s, telephone},
            {u"TaxerNo"_s, taxerNo}, {u"DirectorNo"_s, directorNo}, {u"bankName"_s, bankName},
            {u"bankNo"_s, bankNo},   {u"TradeNo"_s, TradeNo},       {u"RegistNo"_s, RegistNo}};
}

} // namespace

EDBClass::EDBClass(const QString& dealerFile, UserPrompt* prompt)
    : RecordStore(dealerFile, DealerSchema::migrations(), false), m_prompt(prompt)
{
}

QString EDBClass::duplicateNameText()
{
    return u"该企业已存在！"_s;
}

QString EDBClass::DeleteRec(const QString& sTable, const QString& sField, qint64 sValue)
{
    if (!isConnected())
        return fail(connectionError());
    return deleteRows(sTable, sField, sValue);
}

bool EDBClass::refuseDuplicate()
{
    rollback();
    m_lastIniOutcome = IniOutcome::Duplicate;
    // Shown after the transaction ended, so no lock waits on the clerk.
    if (m_prompt)
        m_prompt->warning(duplicateNameText());
    return false;
}

bool EDBClass::SetIniData(const QString& name, const QString& address, const QString& telephone,
                          const QString& taxerNo, const QString& directorNo, const QString& bankName,
                          const QString& bankNo, const QString& TradeNo, const QString& RegistNo,
                          qint64* newId)
{
    m_lastIniOutcome = IniOutcome::Failed;
    if (!isConnected()) {
        fail(connectionError());
        return false;
    }
    // The check and the insert in one write transaction: two programs adding
    // the same name at once cannot both pass the check.
    if (!beginImmediate().isEmpty())
        return false;
    const std::optional<RecordSet> same =
        select(u"SELECT ID FROM Enterprise WHERE Name = ?"_s, {name.trimmed()});
    if (!same) {
        rollback();
        return false;
    }
    if (same->recordCount() > 0)
        return refuseDuplicate();
    qint64 id = 0;
    const FieldTable D =
        dealerColumns(name, address, telephone, taxerNo, directorNo, bankName, bankNo, TradeNo, RegistNo);
    if (!insertRow(u"Enterprise"_s, D, D.columnCount(), &id).isEmpty() || !commit().isEmpty()) {
        rollback();
        return false;
    }
    m_lastIniOutcome = IniOutcome::Done;
    if (newId)
        *newId = id;
    return true;
}

bool EDBClass::ModifyIniData(const QString& name, const QString& address, const QString& telephone,
                             const QString& taxerNo, const QString& directorNo, const QString& bankName,
                             const QString& bankNo, const QString& TradeNo, const QString& RegistNo,
                             qint64 CurRecEnterpriseID)
{
    m_lastIniOutcome = IniOutcome::Failed;
    if (!isConnected()) {
        fail(connectionError());
        return false;
    }
    if (!beginImmediate().isEmpty())
        return false;
    const std::optional<RecordSet> same = select(u"SELECT ID FROM Enterprise WHERE Name = ? AND ID <> ?"_s,
                                                 {name.trimmed(), CurRecEnterpriseID});
    if (!same) {
        rollback();
        return false;
    }
    if (same->recordCount() > 0)
        return refuseDuplicate();
    int changed = 0;
    const FieldTable D =
        dealerColumns(name, address, telephone, taxerNo, directorNo, bankName, bankNo, TradeNo, RegistNo);
    if (!updateRows(u"Enterprise"_s, D, u"ID"_s, CurRecEnterpriseID, &changed).isEmpty() ||
        !commit().isEmpty()) {
        rollback();
        return false;
    }
    m_lastIniOutcome = changed > 0 ? IniOutcome::Done : IniOutcome::NoSuchRow;
    return true;
}
