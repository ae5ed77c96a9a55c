#pragma once

#include "import/BackupRecord.h"
#include "import/ImportSummary.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QIODevice;

// The invoice software's backup text file: one invoice per line, values
// separated by TAB, lines ended by CR LF. It is read as a stream, a line at a
// time, so a file of any size takes little memory: a first pass over its
// bytes finds the encoding (UTF-8 when the file is valid UTF-8 with non-ASCII
// text, GBK otherwise) and a last line cut short; a second splits every line
// into its values, tests the format and maps the values of each line onto a
// declaration. A file that is not the invoice software's text is refused
// whole; a line whose values cannot be read is passed over and named, and
// the others are read.
class BackupFile
{
public:
    enum class Status
    {
        Read,        // every line gave a record or was passed over
        BadFormat,   // empty, unreadable, or the last line has too few values
        LineTooLong, // a separator beyond the 32767th character of a line
        BadEncoding  // bytes that are no GBK text; see problem()
    };
    enum class Encoding
    {
        Gbk,
        Utf8
    };

    static constexpr int MaxValues = 30;
    static constexpr int MinValues = 11;
    static constexpr int MaxSeparatorPosition = 32767;
    // The values the invoice software writes on each line. A last line
    // without its line end was cut short when it holds fewer values than the
    // whole lines before it, or than this (whatever the lines before it
    // hold), or when its last character is only partly there.
    static constexpr int FullRecordValues = MaxValues + 1;

    // Called with each record in file order; false stops the reading.
    using Visitor = std::function<bool(const BackupRecord&)>;

    // Reads the device through, from its start, handing each record to
    // visit. A refusal is only certain once the last line is read, so a
    // caller that stores reads the file once to check it and again to store.
    Status scan(QIODevice& device, const Visitor& visit);
    Status scan(const QString& path, const Visitor& visit);

    // The same, keeping every line, its values and its records: for a file
    // that is known to be small.
    Status read(const QString& path);
    Status readBytes(const QByteArray& bytes);

    // After read or readBytes.
    QStringList lines() const { return m_lines; }
    QList<QStringList> rawValues() const { return m_rawValues; }
    QList<BackupRecord> records() const { return m_records; }

    bool isFormatValid() const { return m_formatValid; }
    Encoding encoding() const { return m_encoding; }
    // The records handed over; none are stored when the status is not Read.
    int recordCount() const { return m_recordCount; }
    // The lines whose values cannot be read: how many, and the first
    // ImportSummary::MaxNamed of them with their reasons.
    int passedOverCount() const { return m_passedOverCount; }
    QList<ImportSummary::PassedOver> passedOver() const { return m_passedOver; }
    // The number of the file's last line, blank or not.
    int lastLine() const { return m_lastLine; }
    // The number of the last line, left out because it was cut short; 0 when
    // there is none.
    int incompleteLine() const { return m_incompleteLine; }
    // What the clerk is told for BadEncoding: the line and the fault.
    QString problem() const { return m_problem; }

    // The values of one line: 1 to 26 as they stand, empty ones skipped from
    // the 27th, at most 30, then the rest as one last value. No value when a
    // separator lies beyond the 32767th character.
    static std::optional<QStringList> splitLine(const QString& line);
    // One line's values made into a declaration; the dealer's three codes
    // are left empty. Invisible characters are removed from every value. No
    // value, and reason set, when a value cannot be read or is longer than
    // any field.
    static std::optional<BackupRecord> mapValues(const QStringList& raw, int lineNumber, QString* reason);

    // Column 5 as a percent: "0.17" gives "17%"; empty gives "17%".
    static std::optional<QString> percentText(const QString& value);
    // A number written with at most 15 significant digits, no trailing zeros.
    static std::optional<QString> numberText(const QString& value);

    static QString formatErrorText();
    static QString lineTooLongText();
    static QString encodingErrorText(int line);
    // Added to the summary when the last line was left out.
    static QString incompleteLineText(int line);

private:
    Status scanDevice(QIODevice& device, const Visitor& visit);

    bool m_keep = false;
    QStringList m_lines;
    QList<QStringList> m_rawValues;
    QList<BackupRecord> m_records;
    QString m_problem;
    Encoding m_encoding = Encoding::Gbk;
    int m_recordCount = 0;
    int m_incompleteLine = 0;
    int m_lastLine = 0;
    int m_passedOverCount = 0;
    QList<ImportSummary::PassedOver> m_passedOver;
    bool m_formatValid = false;
};
