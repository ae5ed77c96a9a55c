#pragma once

#include "platform/UserPrompt.h"

class QTextStream;

// Messages for a program without a window: each one's text on the stream,
// one line per message, its line breaks made spaces; questions are not asked
// and count as Yes.
class StreamPrompt : public UserPrompt
{
public:
    explicit StreamPrompt(QTextStream& stream) : m_stream(stream) {}

    void message(Icon icon, const QString& text, const QString& title) override;
    bool question(const QString& text, const QString& title) override;

private:
    QTextStream& m_stream;
};
