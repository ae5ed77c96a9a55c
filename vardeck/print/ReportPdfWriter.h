#pragma once

#include <QList>
#include <QString>

class PrintableReport;

// Writes reports to a PDF file, one page each, on the paper and at the scale
// they print at. The file is replaced only when it was written in full.
class ReportPdfWriter
{
public:
    static constexpr int kResolution = 1200;

    // False with a message in errorString() when the file cannot be written.
    bool write(const QString& fileName, const QList<const PrintableReport*>& reports);
    QString errorString() const { return m_errorString; }

private:
    QString m_errorString;
};
