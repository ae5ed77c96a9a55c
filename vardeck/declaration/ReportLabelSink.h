#pragma once

#include <QString>

// Receives the printed text of one data label of the declaration report.
class ReportLabelSink
{
public:
    virtual ~ReportLabelSink() = default;
    virtual void SetReportLabel(const QString& name, const QString& value) = 0;
};
