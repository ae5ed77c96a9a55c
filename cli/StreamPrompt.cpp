#include "cli/StreamPrompt.h"

#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

void StreamPrompt::message(Icon /*icon*/, const QString& text, const QString& /*title*/)
{
    // One line per message, so a script reads each message as one line: the
    // message box's line breaks, and any run of them, become one space.
    QString line;
    line.reserve(text.size());
    bool inBreak = false;
    for (const QChar c : text) {
        if (c == u'\r' || c == u'\n') {
            inBreak = true;
            continue;
        }
        if (inBreak && !line.isEmpty() && !line.endsWith(u' ') && c != u' ')
            line += u' ';
        inBreak = false;
        line += c;
    }
    m_stream << line << '\n';
    m_stream.flush();
}

bool StreamPrompt::question(const QString& /*text*/, const QString& /*title*/)
{
    return true;
}
