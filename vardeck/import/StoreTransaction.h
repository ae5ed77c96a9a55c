#pragma once

#include <QString>

#include <functional>

class DBClass;

// Groups many stores of an import into one transaction of the business
// store: each commit costs a write to disk, so a thousand declarations cost
// one instead of a thousand. A batch that fails is rolled back whole; the
// importer then stores its records one by one, each in a transaction of its
// own, so a crash never leaves half a batch, every failure is met by the
// record that caused it, and no record's duplicate test and write are ever
// apart.
class StoreTransaction
{
public:
    explicit StoreTransaction(DBClass& business) : m_business(business) {}
    ~StoreTransaction() { rollback(); }
    StoreTransaction(const StoreTransaction&) = delete;
    StoreTransaction& operator=(const StoreTransaction&) = delete;

    // False when no transaction could be opened; the stores then go one by one.
    bool begin();
    // False when the commit failed; the batch is rolled back then.
    bool commit();
    void rollback();
    bool isOpen() const { return m_open; }

    // How many records, or how long, one batch holds at most.
    static constexpr int MaxRecords = 250;
    static constexpr int MaxMilliseconds = 200;

    enum class Step
    {
        Stored,
        Skipped,
        Failed
    };

    // What an import does with its records while they are stored in batches.
    struct Batches
    {
        // Once a batch's transaction holds the write lock, before its records
        // from .. to-1 are stored (fewer may be, when it ends early): what the
        // importer asks the store for all of them at once. False fails the
        // batch as a store would.
        std::function<bool(int from, int to)> lookAhead;
        std::function<Step(int record)> store;
        // After the batch's last store, before the commit: writes what the
        // stores left waiting. False fails the batch; GetErrInfo tells why.
        std::function<bool()> write;
        // A record that failed on its own (not inside a batch): true goes on
        // with the next one, false ends the run. storeError is the store's
        // message when the record's transaction could not begin (the write
        // lock was not had in time) or commit; empty when store() failed.
        std::function<bool(int record, const QString& storeError)> failedAlone;
        // The importer's own state (counts, VINs seen) before a batch, and back
        // to it when the batch is rolled back.
        std::function<void()> save;
        std::function<void()> restore;
        // Between two batches, with how many records are done; false stops.
        std::function<bool(int done)> between;
    };

    // Stores records 0 .. count-1 in batches; a batch that fails is rolled
    // back and its records are stored one by one. A transaction that cannot
    // begin fails its first record alone, without storing it. Gives how many records were
    // handled before the run ended.
    static int storeInBatches(DBClass& business, int count, const Batches& hooks);

private:
    DBClass& m_business;
    bool m_open = false;
};
