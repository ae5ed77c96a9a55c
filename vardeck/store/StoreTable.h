#pragma once

#include "store/FieldClass.h"

#include <QList>
#include <QString>

// A table's columns as the store last read them from the engine's catalogue.
struct StoreColumn
{
    QString name;
    QString declaredType;
    FieldClass fieldClass;
    bool rowidAlias; // the key the engine numbers by itself
};

struct StoreTable
{
    QString name;
    QList<StoreColumn> columns;

    // The column of that name, without regard to case; null when there is none.
    const StoreColumn* column(const QString& wanted) const
    {
        for (const StoreColumn& c : columns) {
            if (c.name.compare(wanted, Qt::CaseInsensitive) == 0)
                return &c;
        }
        return nullptr;
    }
};
