#pragma once

#include "print/PrintableReport.h"
#include "print/ReportPage.h"

// The instruction sheet, printed on the back of the declaration before its
// front. It holds no values.
class DataReport1 : public PrintableReport
{
public:
    DataReport1();

    const ReportPage& page() const override { return m_page; }
    QString sideName() const override { return QStringLiteral("填表说明"); }
    void paint(QPainter& painter) const override;

private:
    ReportPage m_page;
};
