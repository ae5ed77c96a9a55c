#pragma once

#include "import/StoreTransaction.h"

#include "import/BackupRecord.h"
#include "import/ImportSummary.h"
#include "import/PendingDeclarations.h"
#include "store/StoreLocation.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class Clock;
class DBClass;
class EDBClass;
class FileChooser;
class UserPrompt;

// The import of the invoice software's backup file (the toolbar's 导入): one
// declaration for each invoice whose seller is a known dealer and whose
// vehicle is not yet declared, stored under that dealer. The file is read
// twice as a stream, never held whole: every line is checked before the
// first store, then read again and stored. The stores go in short transactions of
// a few hundred records, so a run cut short leaves whole batches, and running
// it again stores the rest without duplicates.
class BackupImport
{
public:
    enum class Ending
    {
        Cancelled, // the clerk closed the file dialog
        Refused,   // the file or a database was refused with a message; nothing stored
        Done       // the summary was shown
    };
    // What the run did; the counts are those of the summary.
    struct Result : ImportSummary
    {
        Ending ending = Ending::Cancelled;
    };
    // The dealer an invoice belongs to, found by its seller number.
    struct Dealer
    {
        qint64 id = 0;
        QString tradeNo;
        QString registNo;
        QString directorNo;
    };
    // Told after each batch of records (a fraction of a second's work): done
    // of total. Answers false to stop the run.
    using Progress = std::function<bool(int done, int total)>;

    // dealers: Enterprise.dbf (a file path) or the server store.
    BackupImport(DBClass& business, const StoreLocation& dealers, UserPrompt& prompt, const Clock& clock);

    void setProgress(Progress progress) { m_progress = std::move(progress); }
    // LoadRecentList and LoadAllList of the window, run before the summary.
    void setListsReload(std::function<void()> reload) { m_reloadLists = std::move(reload); }

    // Without a window (vardeck-cli) the caller reports the summary itself.
    void setSummaryShown(bool shown) { m_summaryShown = shown; }

    // The click on the toolbar button: asks for the file, then importFile.
    Result run(FileChooser& chooser);
    // One run over the file at path (blanks at both ends removed).
    Result importFile(const QString& path);

    // The first dealer whose TaxerNo contains number; false when none does.
    static bool matchDealer(EDBClass& dealers, const QString& number, Dealer* match);

    static QString dialogTitle() { return QStringLiteral("请选择您要导入的文本文件"); }
    static QString proposedFileName() { return QStringLiteral("fp_bfhf.txt"); }
    static QString fileFilter() { return QStringLiteral("*.txt"); }
    // The summary of a run that stored count declarations and left nothing out.
    static QString summaryText(int count);
    // Its first line without the leading blanks: "本次共导入 3 条数据!!".
    static QString countText(int count) { return ImportSummary::countText(count); }
    static QString dealerDatabaseErrorText() { return QStringLiteral("数据库不存在或者被损坏!!!"); }
    // The business store did not open: the system's sentence, then the cause.
    static QString businessUnopenedText(const QString& cause);
    // The file changed between its check and its stores.
    static QString changedFileText();

private:
    using Step = StoreTransaction::Step;
    // Stores one record, counting in summary why one is not stored.
    Step storeOne(EDBClass& dealers, BackupRecord& record, ImportSummary& summary, QString* error);
    // True when the VIN must not be stored: a repeat in the file let through
    // once already, or a VIN inside any stored payload. ok false: the store
    // could not be asked.
    bool isDuplicateVin(const QString& vin, bool* ok);
    bool storeRecord(const BackupRecord& record, const Dealer& dealer, QString* error);

    DBClass& m_business;
    StoreLocation m_dealers;
    UserPrompt& m_prompt;
    const Clock& m_clock;
    Progress m_progress;
    std::function<void()> m_reloadLists;
    bool m_summaryShown = true;
    // One run's VIN list, as sorted hashes: eight bytes a line, whatever the
    // file's size. Two VINs that share a hash only both count as repeated,
    // which lets each through once all the same.
    static quint64 vinHash(const QString& vin);
    std::vector<quint64> m_vinHashes;
    // The VINs found repeated in the file and let through once already.
    QSet<QString> m_repeatedVins;
    // Seller number -> its dealer, or none, for one run.
    QHash<QString, std::optional<Dealer>> m_matches;
    // The batch under way's declarations, while a file is stored.
    PendingDeclarations m_pending;
};
