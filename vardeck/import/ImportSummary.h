#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What one import run did, in the words the clerk reads: the window shows it
// as one message, vardeck-cli prints its count lines on standard output and
// the lines it names on standard error. The backup file and the invoice
// database give the same shape.
class ImportSummary
{
public:
    // A line or invoice that was read but not stored for what it holds.
    struct PassedOver
    {
        int line = 0;          // in the backup file, from 1; 0 for the invoice database
        QString invoiceNumber; // as read; may be empty
        QString reason;        // what is wrong, e.g. 价税合计“abc”不是数字
    };

    // How many passed-over lines are named; the rest are counted.
    static constexpr int MaxNamed = 20;

    int stored = 0;
    int alreadyStored = 0;  // the vehicle was declared before, or earlier in the file
    int unknownDealer = 0;  // the seller is no dealer in the store
    int failed = 0;         // stores the database refused
    bool stopped = false;   // the clerk stopped the run
    int linesNotRead = 0;   // when stopped
    int incompleteLine = 0; // the last line of the file, cut short and left out; 0 when none

    void passOver(const PassedOver& line);
    void passOver(const QList<PassedOver>& named, int count);
    int passedOverCount() const { return m_passedOverCount; }
    // The first MaxNamed, in line order.
    const QList<PassedOver>& passedOver() const { return m_passedOver; }
    // Seller numbers that matched no dealer, the first few of them.
    void addUnknownSeller(const QString& number);
    const QStringList& unknownSellers() const { return m_unknownSellers; }

    // True when every line read was stored or had been stored before.
    bool isComplete() const;

    // One line per count that is not zero, the stored count always first:
    // "本次共导入 3 条数据!!".
    QStringList countLines() const;
    // The passed-over lines by name, then "另有 N 行…" for the rest.
    QStringList namedLines() const;
    // The window's message: the stored count and the reminder to complete the
    // imported declarations, then the other counts with the named lines.
    QString messageText() const;

    static QString countText(int stored);
    static QString reminderText();
    static QString namedText(const PassedOver& line);
    // Why an invoice without a VIN is not stored.
    static QString noVinText() { return QStringLiteral("没有车辆识别代号,无法判断是否已经导入"); }

private:
    // With named, the passed-over count carries the named lines below it.
    QStringList lines(bool named) const;

    QList<PassedOver> m_passedOver;
    int m_passedOverCount = 0;
    QStringList m_unknownSellers;
};
