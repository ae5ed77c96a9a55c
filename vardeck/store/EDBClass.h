#pragma once

#include "RecordStore.h"

class UserPrompt;

// The dealers' store, over Enterprise.dbf. Vardeck, Selvane and vardeck-cli
// may each hold one on the same file at the same time.
class EDBClass : public RecordStore
{
public:
    // How the last SetIniData or ModifyIniData ended.
    enum class IniOutcome
    {
        None,      // neither has run
        Done,      // the row was added or changed
        Duplicate, // another dealer has the name; "该企业已存在！" was shown
        NoSuchRow, // ModifyIniData ran but no dealer has the key
        Failed     // a database error, in GetErrInfo
    };

    // prompt shows the duplicate-name refusal; without one it is only the outcome.
    explicit EDBClass(const QString& dealerFile, UserPrompt* prompt = nullptr);

    // Deletes the rows whose sField equals the key.
    QString DeleteRec(const QString& sTable, const QString& sField, qint64 sValue);

    // Adds a dealer unless another has the same name (trimmed, without regard
    // to case); the texts are stored as given. newId receives the new key.
    bool SetIniData(const QString& name, const QString& address, const QString& telephone,
                    const QString& taxerNo, const QString& directorNo, const QString& bankName,
                    const QString& bankNo, const QString& TradeNo, const QString& RegistNo,
                    qint64* newId = nullptr);
    // Changes dealer CurRecEnterpriseID unless another dealer has the name.
    // True when the update ran, also when no row has that key (see LastIniOutcome).
    bool ModifyIniData(const QString& name, const QString& address, const QString& telephone,
                       const QString& taxerNo, const QString& directorNo, const QString& bankName,
                       const QString& bankNo, const QString& TradeNo, const QString& RegistNo,
                       qint64 CurRecEnterpriseID);
    IniOutcome LastIniOutcome() const { return m_lastIniOutcome; }

    void setPrompt(UserPrompt* prompt) { m_prompt = prompt; }

    static QString duplicateNameText();

private:
    bool refuseDuplicate();

    UserPrompt* m_prompt = nullptr;
    IniOutcome m_lastIniOutcome = IniOutcome::None;
};
