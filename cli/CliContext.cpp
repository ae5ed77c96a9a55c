#include "cli/CliContext.h"

#include "store/DBClass.h"
#include "store/EDBClass.h"

#include <QTextStream>

CliContext::CliContext(QTextStream& out, QTextStream& err, const QString& usageLine, SettingsStore& settings,
                       const ChosenStore& chosen)
    : m_out(out), m_err(err), m_prompt(err), m_usageLine(usageLine), m_settings(settings), m_chosen(chosen)
{
}

void CliContext::prepareDataFiles(const StoreLocation& business, const StoreLocation& dealers)
{
    if (m_prepared || business.file().isEmpty())
        return;
    m_prepared = true;
    // Opening creates a missing file with its tables. A file that cannot be
    // opened is reported by the command that needs it.
    DBClass biz(business);
    EDBClass dealerFile(dealers);
}

StoreLocation CliContext::businessStore()
{
    const StoreLocation business = m_chosen.business();
    prepareDataFiles(business, m_chosen.dealers());
    return business;
}

StoreLocation CliContext::dealerStore()
{
    const StoreLocation dealers = m_chosen.dealers();
    prepareDataFiles(m_chosen.business(), dealers);
    return dealers;
}

bool CliContext::reportUnconnected(RecordStore& store)
{
    if (store.isConnected())
        return true;
    refuse(store.connectionError());
    return false;
}

std::optional<qint64> CliContext::parseId(const QString& text)
{
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    const qint64 id = text.toLongLong();
    return id > 0 ? std::optional<qint64>(id) : std::nullopt;
}

int CliContext::refuse(const QString& message)
{
    m_prompt.error(message);
    return Refused;
}

int CliContext::wrongUsage()
{
    m_err << m_usageLine << '\n';
    m_err.flush();
    return WrongUsage;
}
