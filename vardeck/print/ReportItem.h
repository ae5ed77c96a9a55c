#pragma once

#include <QLine>
#include <QRect>
#include <QString>

// One thing a printed form shows, placed in twips from the top-left corner
// of its section: a fixed text, a data label (named, its text set at run
// time), a ruling line, the frame, or a picture box.
struct ReportItem
{
    enum class Kind
    {
        FixedText,
        DataLabel,
        Line,
        Frame,
        Picture
    };

    Kind kind = Kind::FixedText;
    QString name; // data labels and pictures
    QRect rect;   // lines: from rect.topLeft() to rect.bottomRight(), one side 0
    QString text; // fixed texts

    QString family = QStringLiteral("宋体");
    double pointSize = 10.5;
    bool bold = false;
    bool italic = false;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool wrap = false;
    // Distance between the baselines of wrapped lines, in ems.
    double linePitch = 1.0;
    // Hidden data labels take values but print nothing.
    bool printed = true;

    QLine line() const
    {
        return QLine(rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height());
    }
};
