#pragma once

#include "store/FieldTable.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class DBClass;

// The declarations an import has decided to store in the batch under way,
// written together in one statement before the batch commits, and the
// duplicate test that counts them as stored already: a VIN that one of them
// holds is declared, as it would be had each been written at once. Lives
// inside one transaction holding the store's write lock, so what was asked
// of the store stays true until the batch ends; cleared with it.
class PendingDeclarations
{
public:
    explicit PendingDeclarations(DBClass& business) : m_business(business) {}

    // Asks the store at once which of these texts (the VINs the batch is
    // about to test) a stored payload holds; forgets every earlier answer.
    // Texts of another shape than a VIN's are asked one by one later. In a
    // batch of one record (alone) each added row is written at once, so that
    // a refusal is the record's own. False when the store could not be
    // asked; GetErrInfo tells why.
    bool lookAhead(const QStringList& texts, bool alone);
    // What PayloadContains answers, over the stored declarations and those
    // waiting. ok as there.
    bool contains(const QString& text, bool* ok);
    // Waits to be written with the others (in a batch of one: written at
    // once; false, GetErrInfo telling why, when the store refused it).
    bool add(const FieldTable& row);
    // Writes those waiting in one statement; false (GetErrInfo tells why) when
    // the store refused them, and then none was written.
    bool write();
    // The batch was rolled back or committed: nothing waits, nothing is known.
    void clear();

private:
    DBClass& m_business;
    QSet<QString> m_asked;
    QSet<QString> m_held;
    QList<FieldTable> m_rows;
    // The VIN windows of every row added since the last clear, written or not.
    QSet<QString> m_windows;
    bool m_alone = false;
};
