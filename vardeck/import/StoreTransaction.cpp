#include "import/StoreTransaction.h"

#include "store/DBClass.h"

#include <QElapsedTimer>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

bool StoreTransaction::begin()
{
    if (m_open)
        return true;
    // IMMEDIATE takes the write lock at once, so the batch cannot fail half-way
    // for another program's write.
    m_open = m_business.beginImmediate().isEmpty();
    return m_open;
}

bool StoreTransaction::commit()
{
    if (!m_open)
        return true;
    if (m_business.commit().isEmpty()) {
        m_open = false;
        return true;
    }
    rollback();
    return false;
}

void StoreTransaction::rollback()
{
    if (!m_open)
        return;
    // After some errors the engine has rolled back already; a second
    // rollback then means nothing.
    m_business.rollback();
    m_open = false;
}

int StoreTransaction::storeInBatches(DBClass& business, int count, const Batches& hooks)
{
    // Every record is stored inside a transaction holding the write lock, so
    // that its duplicate test and its write are one step for every other
    // program: in a batch, and alone after a failed batch. A record whose
    // transaction cannot be had (another program held the lock past the wait)
    // fails with the store's message, and nothing of it is written.
    StoreTransaction batch(business);
    int oneByOneUntil = -1; // after a failed batch, its records go one at a time
    int i = 0;
    while (i < count) {
        const int from = i;
        if (hooks.save)
            hooks.save();
        const bool alone = i <= oneByOneUntil;
        bool failed = false;
        QString storeError; // the transaction's own failure, not the record's
        int end = from;
        if (batch.begin()) {
            QElapsedTimer timer;
            timer.start();
            if (hooks.lookAhead &&
                !hooks.lookAhead(from, alone ? from + 1 : std::min(count, from + MaxRecords))) {
                failed = true;
                storeError = business.GetErrInfo();
            }
            while (!failed && end < count) {
                if (hooks.store(end) == Step::Failed) {
                    failed = true;
                    break;
                }
                ++end;
                if (alone || end - from >= MaxRecords || timer.elapsed() >= MaxMilliseconds)
                    break;
            }
            // What waits is written, then the batch commits; either failing fails it.
            if (!failed && ((hooks.write && !hooks.write()) || !batch.commit())) {
                failed = true;
                storeError = business.GetErrInfo();
                end = alone ? from : end - 1;
            }
        } else {
            // Not even a batch of one could take the lock: the record fails.
            failed = true;
            storeError = business.GetErrInfo();
            oneByOneUntil = std::max(oneByOneUntil, from);
        }
        if (failed) {
            batch.rollback();
            if (hooks.restore)
                hooks.restore();
            if (from > oneByOneUntil) {
                // A batch failed: its records up to the failure go one at a time.
                oneByOneUntil = end;
                continue;
            }
            // The record failed on its own; nothing of it is stored.
            if (!hooks.failedAlone || !hooks.failedAlone(from, storeError))
                return from;
            end = from + 1;
        }
        i = end;
        // Only between batches: the window may handle events in here.
        if (hooks.between && !hooks.between(i))
            return i;
    }
    return i;
}
