#include "StreamPrompt.h"

#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

void StreamPrompt::message(Icon /*icon*/, const QString& text, const QString& /*title*/)
{
    // A message box's CR LF breaks become plain line breaks.
    QString line = text;
    line.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    m_stream << line << '\n';
    m_stream.flush();
}

bool StreamPrompt::question(const QString& /*text*/, const QString& /*title*/)
{
    return true;
}
