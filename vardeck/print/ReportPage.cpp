#include "print/ReportPage.h"

#include <QMarginsF>
#include <QPageSize>

#include <algorithm>

ReportPage::ReportPage(const QString& caption, int widthTwips, int sectionHeightTwips, int marginTwips)
    : m_caption(caption), m_width(widthTwips), m_sectionHeight(sectionHeightTwips), m_margin(marginTwips)
{
}

const ReportItem* ReportPage::find(const QString& name) const
{
    for (const ReportItem& item : m_items) {
        if (!item.name.isEmpty() && item.name == name)
            return &item;
    }
    return nullptr;
}

QStringList ReportPage::dataLabelNames() const
{
    QStringList names;
    for (const ReportItem& item : m_items) {
        if (item.kind == ReportItem::Kind::DataLabel)
            names.append(item.name);
    }
    return names;
}

int ReportPage::contentBottom() const
{
    int bottom = 0;
    for (const ReportItem& item : m_items) {
        if (item.printed)
            bottom = std::max(bottom, item.rect.top() + std::max(item.rect.height(), 0));
    }
    return bottom;
}

QPageLayout ReportPage::pageLayout() const
{
    const double margin = m_margin / kTwipsPerPoint;
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(margin, margin, margin, margin), QPageLayout::Point);
}
