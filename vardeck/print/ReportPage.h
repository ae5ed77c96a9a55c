#pragma once

#include "print/ReportItem.h"

#include <QList>
#include <QPageLayout>
#include <QString>

// The layout of a one-section report: its size and margins in twips and what
// it shows. Printed on A4, portrait, with the report's margins.
class ReportPage
{
public:
    static constexpr double kTwipsPerPoint = 20.0;
    static constexpr double kTwipsPerInch = 1440.0;
    static constexpr double kTwipsPerMm = 1440.0 / 25.4;

    ReportPage(const QString& caption, int widthTwips, int sectionHeightTwips, int marginTwips);

    QString caption() const { return m_caption; }
    int width() const { return m_width; }
    int sectionHeight() const { return m_sectionHeight; }
    int margin() const { return m_margin; }

    void add(const ReportItem& item) { m_items.append(item); }
    const QList<ReportItem>& items() const { return m_items; }
    // The data label or picture of that name; nullptr when there is none.
    const ReportItem* find(const QString& name) const;
    QStringList dataLabelNames() const;

    // Where the lowest printed item ends. The section runs on below it, empty;
    // it is this height, not the section's, that has to fit on the paper.
    int contentBottom() const;
    QPageLayout pageLayout() const;

private:
    QString m_caption;
    int m_width;
    int m_sectionHeight;
    int m_margin;
    QList<ReportItem> m_items;
};
