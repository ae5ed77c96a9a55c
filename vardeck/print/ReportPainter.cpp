#include "print/ReportPainter.h"

#include "print/ReportText.h"

#include <QPainter>
#include <QPen>

void ReportPainter::paintItems(QPainter& painter, const ReportPage& page,
                               const QHash<QString, QString>& labels, const PictureFunction& paintPicture)
{
    painter.save();
    QPen pen(Qt::black, kLineWidthTwips, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    for (const ReportItem& item : page.items()) {
        if (!item.printed)
            continue;
        switch (item.kind) {
        case ReportItem::Kind::Line:
            painter.setPen(pen);
            painter.drawLine(item.line());
            break;
        case ReportItem::Kind::Frame:
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(item.rect);
            break;
        case ReportItem::Kind::FixedText:
            // The Song face is wider than the form's 宋体 in places: a caption
            // too long for its cell gets smaller rather than cross the ruling.
            ReportText::draw(painter, item, item.text, true);
            break;
        case ReportItem::Kind::DataLabel:
            ReportText::draw(painter, item, labels.value(item.name), true);
            break;
        case ReportItem::Kind::Picture:
            // A picture of a caption is drawn as its text.
            if (!item.text.isEmpty())
                ReportText::draw(painter, item, item.text, true);
            else if (paintPicture)
                paintPicture(painter, item);
            break;
        }
    }
    painter.restore();
}
