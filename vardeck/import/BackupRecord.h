#pragma once

#include <QString>
#include <QStringList>

// One invoice line of the backup file made into a declaration: the 29 values
// in payload order (the dealer's three codes, zgswjgDm, hydm and zclxdm, are
// filled once the dealer is known) and the stored row's derived texts.
struct BackupRecord
{
    int lineNumber = 0; // in the file, from 1
    QStringList places; // the 29 values in payload order
    QString rateText;   // ZZSSL, the same as zzssl
    QString amountText; // JSHJ
    QString issueDate;  // KPRQ, yyyy-MM-dd

    // The value of a declaration field, by its name.
    QString value(const QString& field) const;
    void setValue(const QString& field, const QString& value);
    // The trimmed VIN and seller number.
    QString vin() const;
    QString sellerNumber() const;
    // Every value but the last, each followed by a line feed; the last
    // (fkfs) stays empty.
    QString payload() const;
};
