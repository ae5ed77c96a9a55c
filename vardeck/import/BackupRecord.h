#pragma once

#include <QString>
#include <QStringList>

// One invoice line of the backup file made into a declaration: the 29 values
// in payload order (the dealer's three codes, places 18, 24 and 25, are
// filled once the dealer is known) and the stored row's derived texts.
struct BackupRecord
{
    int lineNumber = 0; // in the file, from 1
    QStringList places; // 29 values; index 0 holds place 1
    QString rateText;   // ZZSSL, the same as place 19
    QString amountText; // JSHJ
    QString issueDate;  // KPRQ, yyyy-MM-dd

    QString place(int position) const { return places.value(position - 1); }
    void setPlace(int position, const QString& value) { places[position - 1] = value; }
    // The trimmed VIN (place 11) and seller number (place 13).
    QString vin() const { return place(11).trimmed(); }
    QString sellerNumber() const { return place(13).trimmed(); }
    // Places 1 to 28 each followed by a line feed; the 29th stays empty.
    QString payload() const;
};
