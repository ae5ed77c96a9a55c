#include "StoreTransaction.h"

#include "DBClass.h"

using namespace Qt::Literals::StringLiterals;

bool StoreTransaction::begin()
{
    if (m_open)
        return true;
    // IMMEDIATE takes the write lock at once, so the batch cannot fail half-way
    // for another program's write.
    m_open = m_business.ExecNoQuery(u"BEGIN IMMEDIATE"_s).isEmpty();
    return m_open;
}

bool StoreTransaction::commit()
{
    if (!m_open)
        return true;
    if (m_business.ExecNoQuery(u"COMMIT"_s).isEmpty()) {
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
    // After some errors SQLite has rolled back already; the error of this
    // second rollback then says so and means nothing.
    m_business.ExecNoQuery(u"ROLLBACK"_s);
    m_open = false;
}
