#pragma once

#include "store/RecordStore.h"
#include "store/StoreLocation.h"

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
    // On Enterprise.dbf (a file path) or a PostgreSQL server; connectionOf:
    // a store on the same server whose connection it reads on (see RecordStore).
    explicit EDBClass(const StoreLocation& location, UserPrompt* prompt = nullptr,
                      RecordStore* connectionOf = nullptr);

    // Deletes the rows whose whereColumn holds key.
    QString DeleteRec(const QString& table, const QString& whereColumn, qint64 key);

    // Adds a dealer unless another has the same name (trimmed, without regard
    // to case); the texts are stored as given. newId receives the new key.
    bool SetIniData(const QString& name, const QString& address, const QString& telephone,
                    const QString& taxerNo, const QString& directorNo, const QString& bankName,
                    const QString& bankNo, const QString& tradeNo, const QString& registNo,
                    qint64* newId = nullptr);
    // Changes dealer dealerId unless another dealer has the name.
    // True when the update ran, also when no row has that key (see lastIniOutcome).
    bool ModifyIniData(const QString& name, const QString& address, const QString& telephone,
                       const QString& taxerNo, const QString& directorNo, const QString& bankName,
                       const QString& bankNo, const QString& tradeNo, const QString& registNo,
                       qint64 dealerId);
    IniOutcome lastIniOutcome() const { return m_lastIniOutcome; }

    // The dealers whose taxpayer number contains part, without regard to
    // case, the first added first; read past a NUL in the number, so that
    // "\0…" matches no dealer it would not match without it. No value when
    // the query failed.
    std::optional<RecordSet> dealersWithTaxerNumber(const QString& part);

    void setPrompt(UserPrompt* prompt) { m_prompt = prompt; }

    static QString duplicateNameText();
    // The chosen dealer's row is missing: its window cannot open.
    static QString brokenDealerText();

private:
    // The duplicate-name test and the write under one write lock; sets the outcome.
    bool writeUnlessNamed(const QString& test, const QVariantList& params,
                          const std::function<QString()>& write);

    UserPrompt* m_prompt = nullptr;
    IniOutcome m_lastIniOutcome = IniOutcome::None;
};
