#pragma once

#include "store/DealerColumns.h"
#include "store/EDBClass.h"
#include "store/StoreLocation.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class UserPrompt;

// The dealer editor without its window: the nine values, the dealer they
// belong to, the input check and the add, change and delete commands with
// their messages. The window shows it; vardeck-cli runs its checks.
class DealerEditor
{
public:
    static constexpr int FieldCount = DealerColumns::Count;

    using Field = DealerColumn;
    // The nine boxes, top to bottom.
    static const QList<Field>& fields() { return DealerColumns::all(); }
    static const Field& field(int index) { return *DealerColumns::byIndex(index); }
    // Box indexes in column order Name, Address, Telephone, TaxerNo,
    // DirectorNo, bankName, bankNo, TradeNo, RegistNo.
    static QList<int> columnOrder();

    struct NameItem
    {
        QString name;
        qint64 id;
    };

    // dealers: Enterprise.dbf (a file path) or the server store.
    DealerEditor(const StoreLocation& dealers, UserPrompt& prompt);

    EDBClass& db() { return *m_db; }

    QString value(int index) const { return m_values.value(index); }
    void setValue(int index, const QString& text);
    // The nine values in column order.
    QStringList columnValues() const;
    void setColumnValues(const QStringList& values);

    qint64 currentDealerId() const { return m_currentDealerId; }
    void setCurrentDealerId(qint64 id) { m_currentDealerId = id; }

    // Loads dealer id (decimal text), or the newest for "qu". With no such
    // dealer the values are emptied and the current dealer stays.
    void showDealer(const QString& id);
    // The dealers, newest first.
    QList<NameItem> dealerNames();

    // Shows the first fault; focusIndex receives the box to focus, -1 for none.
    bool checkInput(int* focusIndex = nullptr);
    // The boxes stop typing at their limits; input from elsewhere is held to
    // the same limits here.
    bool checkFieldLengths(int* focusIndex = nullptr);
    // What a declaration can carry: no control character, only characters
    // GBK holds, and no more GBK bytes than the declaration takes for the
    // field the value fills. Shows the first fault.
    bool checkDeclarable(int* focusIndex = nullptr);
    // The taxpayer number of 18 characters carries a check character (a
    // unified social credit code, or an identity number for a business
    // registered to a person): empty when it passes, else the warning.
    QString taxpayerNumberFinding() const;
    static QString taxpayerNumberQuestion();
    // GBK bytes the declaration takes from the column of box index; 0 when
    // no declaration field is filled from it.
    static int declarationLimit(int index);
    bool addDealer(int* focusIndex = nullptr, qint64* newId = nullptr);
    bool modifyDealer(int* focusIndex = nullptr);
    // After a failed addDealer or modifyDealer: shows the database's
    // error when that was the cause (the check and the duplicate refusal
    // have shown theirs).
    void reportStoreFailure();

    // A taxpayer number that fails its check character is a question with
    // No as its default; true when it passes or the clerk says yes.
    bool confirmTaxpayerNumber(int* focusIndex = nullptr);
    // The buttons. save and modify: true when the list must be refilled.
    bool save(int* focusIndex = nullptr);
    bool modify(int* focusIndex = nullptr);
    // true when the dealer was asked about and the fields and list must be refreshed.
    bool remove();

    // Tells when the database could not be opened; true when it is open.
    bool reportOpenFailure();

    static QString missingDealerText();

private:
    UserPrompt& m_prompt;
    std::unique_ptr<EDBClass> m_db;
    QStringList m_values;
    qint64 m_currentDealerId = 0;
    bool m_storeRan = false;
};
