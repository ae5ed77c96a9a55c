#pragma once

#include <QString>

class DBClass;

// Groups many stores of an import into one transaction of the business
// store: each commit costs a write to disk, so a thousand declarations cost
// one instead of a thousand. A batch that fails is rolled back whole; the
// importer then stores its records one by one, so a crash never leaves half
// a batch and every failure is met by the record that caused it.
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

private:
    DBClass& m_business;
    bool m_open = false;
};
