#pragma once

#include "UserPrompt.h"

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
        bool defaultNo = false; // a question whose default button is No
    };

    void message(Icon icon, const QString& text, const QString& title) override
    {
        shown.append({icon, text, title});
    }
    bool question(const QString& text, const QString& title) override
    {
        shown.append({Icon::Question, text, title});
        return answers.isEmpty() ? true : answers.dequeue();
    }
    bool questionDefaultNo(const QString& text, const QString& title) override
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
