#pragma once

#include "declaration/OwnerChooser.h"

// Records the lines each selection showed and answers with a preset choice:
// an ID, or closing without a choice (the default).
class MockOwnerChooser : public OwnerChooser
{
public:
    std::optional<qint64> chooseOwner(const QList<Line>& lines) override
    {
        shown.append(lines);
        std::optional<qint64> out = next;
        next.reset();
        return out;
    }

    void setNextChoice(qint64 id) { next = id; }

    QList<QList<Line>> shown;
    std::optional<qint64> next;
};
