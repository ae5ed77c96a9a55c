#pragma once

#include <QString>

// Message boxes and Yes/No questions. The windows get the real one; tests pass
// a mock that records what was shown and answers from a preset queue.
class UserPrompt
{
public:
    enum class Icon
    {
        None,
        Information,
        Warning,
        Error,
        Question
    };

    virtual ~UserPrompt() = default;

    // A message with an OK button.
    virtual void message(Icon icon, const QString& text, const QString& title) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool question(const QString& text, const QString& title) = 0;
    // A question whose Yes loses or replaces something, or lets a doubtful
    // value through: No is the answer that Enter or Space gives.
    virtual bool cautiousQuestion(const QString& text, const QString& title) { return question(text, title); }

    void warning(const QString& text) { message(Icon::Warning, text, systemTitle()); }
    void information(const QString& text) { message(Icon::Information, text, systemTitle()); }
    void error(const QString& text) { message(Icon::Error, text, systemTitle()); }
    bool ask(const QString& text) { return question(text, systemTitle()); }
    bool askCautiously(const QString& text) { return cautiousQuestion(text, systemTitle()); }

    // Every message of the system carries this title.
    static QString systemTitle() { return QStringLiteral("系统提示"); }
};
