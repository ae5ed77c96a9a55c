#include "StoreTransaction.h"

#include "DBClass.h"

#include <QElapsedTimer>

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
    StoreTransaction batch(business);
    int oneByOneUntil = -1; // after a failed batch, its records go one at a time
    int i = 0;
    while (i < count) {
        const int from = i;
        if (hooks.save)
            hooks.save();
        const bool batched = i > oneByOneUntil && batch.begin();
        QElapsedTimer timer;
        timer.start();
        bool failed = false;
        int end = from;
        while (end < count) {
            if (hooks.store(end) == Step::Failed) {
                if (batched) {
                    failed = true;
                    break;
                }
                if (!hooks.failedAlone || !hooks.failedAlone(end))
                    return end;
            }
            ++end;
            if (!batched || end - from >= MaxRecords || timer.elapsed() >= MaxMilliseconds)
                break;
        }
        if (batched && (failed || !batch.commit())) {
            batch.rollback();
            if (hooks.restore)
                hooks.restore();
            oneByOneUntil = failed ? end : end - 1;
            i = from;
            continue;
        }
        i = end;
        // Only between batches: the window may handle events in here.
        if (hooks.between && !hooks.between(i))
            return i;
    }
    return i;
}
