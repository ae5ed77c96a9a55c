#pragma once

#include "store/FieldClass.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

// The rows of one query, fetched in full when the query ran: later changes to
// the table do not show, and the count is known at once. Read-only; copies
// share the rows and keep their own position.
class RecordSet
{
public:
    RecordSet();
    RecordSet(const QStringList& names, const QList<FieldClass>& classes, QList<QVariantList> rows);

    bool atEnd() const { return m_position >= recordCount(); }
    int recordCount() const;
    void moveNext();
    void moveFirst() { m_position = 0; }

    int fieldCount() const;
    QString fieldName(int index) const;
    // -1 when there is no such column; names are matched without regard to case.
    int fieldIndex(const QString& name) const;
    FieldClass fieldClass(int index) const;
    FieldClass fieldClass(const QString& name) const;

    // The current row's value: qint64 or double for numbers, QDate (QDateTime
    // with a time of day) for dates, QString for texts, a null QVariant for
    // NULL. Invalid at the end of the rows or for an unknown column.
    QVariant value(int index) const;
    QVariant value(const QString& name) const;
    // The value as text, NULL as an empty text; dates as yyyy-MM-dd.
    QString text(const QString& name) const;

private:
    struct Data
    {
        QStringList names;
        QList<FieldClass> classes;
        QList<QVariantList> rows;
    };
    std::shared_ptr<const Data> m_data;
    int m_position = 0;
};
