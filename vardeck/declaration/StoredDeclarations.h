#pragma once

#include "declaration/DeclarationList.h"
#include "declaration/QueryBox.h"
#include "store/StoreChanges.h"

#include <QString>

#include <functional>
#include <optional>

class Clock;
class DBClass;
class DeclarationModel;
class FormBinding;
class InputCheck;
class OwnerChooser;
class UserPrompt;

// The dealer's stored declarations as the main window works with them: the
// recent list in the query box and the full list behind the query button, the
// search and the choice of one declaration, and the commands that add, modify
// and delete the declaration on the window.
//
// Every outside text meets SQL as a bound parameter.
class StoredDeclarations
{
public:
    StoredDeclarations(DBClass& business, qint64 dealerId, DeclarationModel& model, InputCheck& check,
                       const FormBinding& binding, UserPrompt& prompt, const Clock& clock);

    QueryBox& queryBox() { return m_queryBox; }
    const QueryBox& queryBox() const { return m_queryBox; }
    // The full list, read from the store the first time it is wanted after
    // the store changed: the window shows only the recent list and the query
    // button asks the store for the matching lines, so a long history costs
    // its reading time and memory only when the whole of it is wanted.
    const DeclarationList& allDeclarations() const;

    // None: a search that finds declarations ends as if closed without a choice.
    void setOwnerChooser(OwnerChooser* chooser) { m_ownerChooser = chooser; }

    // Refill the list pairs from the store, newest first. False, the lists
    // unchanged and the store's error in GetErrInfo, when the store could not
    // be read.
    bool LoadRecentList();
    bool LoadAllList();
    // Both lists, as every change of the stored declarations needs (the full
    // one when it is next wanted); false when the recent list could not be read.
    bool reloadLists();
    // Both lists again when another connection (vardeck-cli, Selvane, a
    // second Vardeck, another seat) has changed the store since the last
    // reload; true when they were reloaded. This window's own writes reload
    // the lists as they happen. A store that tells of such changes by itself
    // has them reloaded soon after, without being asked.
    bool reloadIfStoreChanged();

    // Whether some stored row, of any dealer, holds exactly the window's
    // payload. ok is false when the store could not be asked.
    bool EncodeExists(bool* ok = nullptr);

    // The query box's choice (a click on an item, or Enter).
    void LoadSelectedRecord();
    // The query button.
    void QueryRecord();
    // Shows the stored declaration of this row as a choice in the query box
    // does; false when the row is missing or its payload cannot be read.
    bool ShowRecord(qint64 id);

    // The toolbar commands.
    void AddDeclaration();
    void ModifyDeclaration();
    void DeleteDeclaration();
    void RefreshLists();
    void NewDeclaration();

    // Asked before a command empties or replaces a declaration the clerk has
    // edited since it was last shown, saved or emptied.
    static QString discardQuestion();
    // A stored payload that does not decode into a declaration.
    static QString unreadableText();
    // An add or a change refused because some row holds the very payload.
    static QString duplicateText();
    static QString unchangedText();
    // A change of a row that has gone meanwhile.
    static QString goneText();

    // The values the lists show, taken from a payload in UTF-8 as
    // GetValueByEncode would give them, without splitting the whole payload.
    static QString payloadValue(const QByteArray& payload, int position);

    // One stored row as a list reads it.
    struct ListedRow
    {
        qint64 id = 0;
        QString buyer;
        QString vin;
        // A payload without a line feed is no declaration: the window's lists leave it out.
        bool isDeclaration = false;
        // The dealer's key and the fill date as stored, read only when asked for.
        QString dealer;
        QString fillDate;
    };
    struct ListQuery
    {
        std::optional<qint64> dealerId; // none: the rows of every dealer
        int limit = 0;                  // the newest this many; 0: all
        bool withDealerAndDate = false;
    };
    // Hands the stored rows to visit, newest first. False, with the store's
    // error in GetErrInfo, when the store could not be read.
    static bool readList(DBClass& business, const ListQuery& query,
                         const std::function<void(const ListedRow&)>& visit);

    // One stored row read whole.
    struct StoredRow
    {
        qint64 dealerId = 0;
        QString payload;
    };
    enum class RowRead
    {
        Found,
        Missing, // no row has the key
        Failed   // the store could not be read; its error is in GetErrInfo
    };
    static RowRead readRow(DBClass& business, qint64 id, StoredRow* row);

private:
    bool loadList(int limit, DeclarationList& into) const;
    static void releaseReadRows();
    // This window's own save or deletion of row id, put into the lists
    // without reading the full list again. An empty payload removes the row.
    void followOwnWrite(qint64 id, const QString& payload);
    // Sets CurRecID from the selected item, or from the search over the list
    // pair; false when the search found nothing.
    bool chooseRecord(const DeclarationList& list);
    // Sets CurRecID from the clerk's choice among the found lines; false
    // (the clerk told) when there are none.
    bool chooseAmong(const QList<OwnerChooser::Line>& lines);
    // Reads CurRecID's row and spreads it over the fields.
    bool showCurrentRecord();
    // The stored payload of CurRecID; no value when the row is gone or the
    // store failed (the clerk is told).
    std::optional<QString> readCurrentPayload();
    // The input check, the VIN check and the cash rule that precede storing.
    bool prepareForStore();
    // The window's exact payload is stored already (refusal shown), or the
    // store could not be asked (its error shown): the command stops.
    bool isStoredAlready(const QString& refusal);
    void reportStoreError();
    // True when the form may be emptied or replaced: nothing typed would be
    // lost, or the clerk chose to let it go.
    bool mayReplaceForm();
    // The delete question, naming the buyer and the VIN of row id.
    QString deleteQuestion(qint64 id);
    // Every record command first hides the two print choices.
    void hidePrintChoices();
    // Moves when another connection has changed the declarations. No value
    // when the store could not be asked.
    std::optional<qint64> storeVersion();

    DBClass& m_business;
    qint64 m_dealerId;
    DeclarationModel& m_model;
    InputCheck& m_check;
    const FormBinding& m_binding;
    UserPrompt& m_prompt;
    const Clock& m_clock;
    QueryBox m_queryBox;
    mutable DeclarationList m_allDeclarations;
    // Whether m_allDeclarations holds the store as of the last reload.
    mutable bool m_allLoaded = false;
    OwnerChooser* m_ownerChooser = nullptr;
    std::optional<qint64> m_loadedVersion;
    StoreChanges m_changes;
};
