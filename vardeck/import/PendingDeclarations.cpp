/*
 * Keeps the rows an import batch will write together and answers duplicate tests over them and the
 * store. lookAhead asks the store once for the batch's VIN keys, add queues rows and records their
 * VIN windows, contains checks those sets before any query, and write sends the queued rows in one
 * insert. clear must run when the batch ends, since the cached answers hold only while its
 * transaction lasts.
 */
#include "import/PendingDeclarations.h"

#include "store/DBClass.h"

using namespace Qt::Literals::StringLiterals;

bool PendingDeclarations::lookAhead(const QStringList& texts, bool alone)
{
    clear();
    m_alone = alone;
    QStringList keys;
    for (const QString& text : texts) {
        const QString key = DBClass::vinWindowKey(text);
        // Texts with no VIN key are skipped, and a key already asked is not asked again.
        if (!key.isNull() && !m_asked.contains(key)) {
            m_asked.insert(key);
            keys.append(key);
        }
    }
    const std::optional<QSet<QString>> held = m_business.heldVinKeys(keys);
    if (!held) {
        // Nothing counts as asked, so contains falls back to the store for every key.
        m_asked.clear();
        return false;
    }
    m_held = *held;
    return true;
}

bool PendingDeclarations::contains(const QString& text, bool* ok)
{
    const QString key = DBClass::vinWindowKey(text);
    if (!key.isNull()) {
        // A VIN-shaped text is in a payload exactly when one of its windows is.
        if (m_windows.contains(key) || m_held.contains(key)) {
            *ok = true;
            return true;
        }
        // Asked in lookAhead and not held, so no stored payload holds it and no query is needed.
        if (m_asked.contains(key)) {
            *ok = true;
            return false;
        }
        return m_business.PayloadContains(text, ok);
    }
    // Any other text is looked for in the payloads themselves: those waiting
    // are written first, inside the same transaction.
    if (!write()) {
        *ok = false;
        return false;
    }
    return m_business.PayloadContains(text, ok);
}

bool PendingDeclarations::add(const FieldTable& row)
{
    m_rows.append(row);
    for (int i = 0; i < row.columnCount(); ++i) {
        if (row.name(i).compare(u"TaxValues"_s, Qt::CaseInsensitive) == 0) {
            for (const QString& window : DBClass::vinWindows(row.value(i)))
                m_windows.insert(window);
        }
    }
    // Outside a batch of one, the row only waits; the batch writes it before its commit.
    return !m_alone || write();
}

bool PendingDeclarations::write()
{
    if (m_rows.isEmpty())
        return true;
    const bool written = m_business.insertDeclarations(m_rows).isEmpty();
    // The rows are dropped whether or not the insert succeeded, so a failed write is not retried
    // here.
    m_rows.clear();
    return written;
}

void PendingDeclarations::clear()
{
    m_asked.clear();
    m_held.clear();
    m_rows.clear();
    m_windows.clear();
}
