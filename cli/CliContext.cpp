#include "CliContext.h"

#include "DBClass.h"
#include "DataFolder.h"
#include "EDBClass.h"

#include <QTextStream>

CliContext::CliContext(QTextStream& out, QTextStream& err, const QString& usageLine)
    : m_out(out), m_err(err), m_prompt(err), m_usageLine(usageLine)
{
}

void CliContext::prepareDataFiles()
{
    if (m_prepared)
        return;
    m_prepared = true;
    // Opening creates a missing file with its tables. A file that cannot be
    // opened is reported by the command that needs it.
    DBClass biz(DataFolder::bizDataFile());
    EDBClass dealers(DataFolder::dealerFile());
}

QString CliContext::bizDataFile()
{
    prepareDataFiles();
    return DataFolder::bizDataFile();
}

QString CliContext::dealerFile()
{
    prepareDataFiles();
    return DataFolder::dealerFile();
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
