#pragma once

#include "BackupRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The invoice software's backup text file: GBK, one invoice per line, values
// separated by TAB. Reading it splits every line into its values, tests the
// format and maps the values of each line onto a declaration. Every line is
// checked before the caller stores anything, so a faulty file is refused whole.
class BackupFile
{
public:
    enum class Status
    {
        Read,        // every line gave a record
        BadFormat,   // empty, unreadable, or the last line has too few values
        LineTooLong, // a separator beyond the 32767th character of a line
        BadValue     // a rate, an amount or a date that cannot be read; see problem()
    };

    static constexpr int MaxValues = 30;
    static constexpr int MinValues = 11;
    static constexpr int MaxSeparatorPosition = 32767;

    // The lines of the file at path, their values and their records.
    Status read(const QString& path);
    // The same from the file's bytes.
    Status readBytes(const QByteArray& bytes);

    QStringList lines() const { return m_lines; }
    bool isFormatValid() const { return m_formatValid; }
    // Line by line, the values as splitLine took them.
    QList<QStringList> rawValues() const { return m_rawValues; }
    QList<BackupRecord> records() const { return m_records; }
    // What the clerk is told for BadValue: the line and the value.
    QString problem() const { return m_problem; }

    // The values of one line: 1 to 26 as they stand, empty ones skipped from
    // the 27th, at most 30, then the rest as one last value. No value when a
    // separator lies beyond the 32767th character.
    static std::optional<QStringList> splitLine(const QString& line);
    // One line's values made into a declaration; the dealer's three codes
    // are left empty. No value, and problem set, when a value cannot be read.
    static std::optional<BackupRecord> mapValues(const QStringList& raw, int lineNumber, QString* problem);

    // Column 5 as a percent: "0.17" gives "17%"; empty gives "17%".
    static std::optional<QString> percentText(const QString& value);
    // A number written with at most 15 significant digits, no trailing zeros.
    static std::optional<QString> numberText(const QString& value);

    static QString formatErrorText();
    static QString lineTooLongText();

private:
    QStringList m_lines;
    QList<int> m_lineNumbers;
    QList<QStringList> m_rawValues;
    QList<BackupRecord> m_records;
    QString m_problem;
    bool m_formatValid = false;
};
