#pragma once

#include <QString>

// The dealer this run works for, chosen at start-up and fixed for the run.
struct CurrentDealer
{
    qint64 id = 0;
    QString name;
};
