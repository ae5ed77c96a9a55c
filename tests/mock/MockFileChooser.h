#pragma once

#include "platform/FileChooser.h"

#include <QStringList>

// Answers the next dialog with a preset name, or cancels when none is set.
class MockFileChooser : public FileChooser
{
public:
    std::optional<QString> openFileName(const QString& caption, const QString& proposedName,
                                        const QString& filter) override
    {
        return answer(caption, proposedName, filter);
    }
    std::optional<QString> saveFileName(const QString& caption, const QString& proposedName,
                                        const QString& filter) override
    {
        return answer(caption, proposedName, filter);
    }

    void setNextFileName(const QString& name) { next = name; }

    std::optional<QString> next;
    QString lastCaption, lastProposedName, lastFilter;
    int calls = 0;

private:
    std::optional<QString> answer(const QString& caption, const QString& proposedName, const QString& filter)
    {
        ++calls;
        lastCaption = caption;
        lastProposedName = proposedName;
        lastFilter = filter;
        std::optional<QString> out = next;
        next.reset();
        return out;
    }
};
