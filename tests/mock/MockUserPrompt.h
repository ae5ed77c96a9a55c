#pragma once

#include "platform/UserPrompt.h"

#include <QList>
#include <QQueue>

// Records every message and answers questions from a preset queue (Yes when
// the queue is empty), so a test can drive a command through its questions.
class MockUserPrompt : public UserPrompt
{
public:
    struct Shown
    {
        Icon icon;
        QString text;
        QString title;
        // A question whose default answer is No.
        bool cautious = false;
    };

    void message(Icon icon, const QString& text, const QString& title) override
    {
        shown.append({icon, text, title, false});
    }
    bool question(const QString& text, const QString& title) override
    {
        shown.append({Icon::Question, text, title, false});
        return answers.isEmpty() ? true : answers.dequeue();
    }
    bool cautiousQuestion(const QString& text, const QString& title) override
    {
        shown.append({Icon::Question, text, title, true});
        return answers.isEmpty() ? true : answers.dequeue();
    }

    void setNextAnswers(std::initializer_list<bool> list)
    {
        answers.clear();
        for (bool a : list)
            answers.enqueue(a);
    }
    QStringList texts() const
    {
        QStringList out;
        for (const Shown& s : shown)
            out.append(s.text);
        return out;
    }
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
    void clear() { shown.clear(); }

    QList<Shown> shown;
    QQueue<bool> answers;
};
