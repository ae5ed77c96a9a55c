#include "print/rptReport.h"

#include "common/DeclarationFields.h"
#include "declaration/DeclarationModel.h"
#include "platform/Clock.h"
#include "print/DeclarationLayout.h"
#include "print/Pdf417Painter.h"
#include "print/ReportPainter.h"

#include <QPagedPaintDevice>
#include <QPainter>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

rptReport::rptReport(const Clock& clock) : m_page(DeclarationLayout::page())
{
    m_labels.insert(DeclarationLayout::fillDateName(), fillDateText(clock.today()));
}

QString rptReport::fillDateText(const QDate& date)
{
    if (!date.isValid())
        return QString();
    return QString::number(date.year()) + u"年"_s + QString::number(date.month()).rightJustified(2, u'0') +
           u"月"_s + QString::number(date.day()).rightJustified(2, u'0') + u"日"_s;
}

void rptReport::SetReportLabel(const QString& name, const QString& value)
{
    const ReportItem* item = m_page.find(name);
    if (item && item->kind == ReportItem::Kind::DataLabel)
        m_labels.insert(name, value);
}

void rptReport::FillReportFromForm(const DeclarationModel& model)
{
    using DeclarationFields::Kind;
    for (const DeclarationFields::Field& field : DeclarationFields::fields()) {
        QString printed;
        switch (field.kind) {
        case Kind::Text:
        case Kind::ReadOnlyText:
            printed = model.text(field.name);
            break;
        case Kind::Date:
            printed = fillDateText(model.invoiceDate());
            break;
        case Kind::List:
            printed = model.listText(field.name);
            break;
        }
        SetReportLabel(field.name, printed);
    }
}

void rptReport::RequestTablePicture(const BarcodePicture& holder)
{
    m_requestTable = holder;
    m_printedSymbol = holder.symbol;
    const ReportItem* box = m_page.find(DeclarationLayout::requestTableName());
    if (box)
        m_printedSymbol = Pdf417Layout::widenedToFit(holder.symbol, QRectF(box->rect), printedAreas(),
                                                     ReportPage::kTwipsPerMm, holder.moduleWidthMm,
                                                     holder.rowRatio, paperGrid());
}

QList<QRectF> rptReport::printedAreas() const
{
    QList<QRectF> areas;
    const double pen = ReportPainter::kLineWidthTwips / 2.0;
    for (const ReportItem& item : m_page.items()) {
        if (!item.printed || item.name == DeclarationLayout::requestTableName())
            continue;
        QRectF r(item.rect);
        if (item.kind == ReportItem::Kind::Line || item.kind == ReportItem::Kind::Frame)
            r = r.normalized().adjusted(-pen, -pen, pen, pen);
        areas.append(r);
    }
    return areas;
}

Pdf417Layout::Grid rptReport::paperGrid() const
{
    // The section starts at the margin.
    Pdf417Layout::Grid grid;
    grid.step = ReportPage::kTwipsPerInch / kSymbolGridDotsPerInch;
    grid.origin = QPointF(-m_page.margin(), -m_page.margin());
    return grid;
}

Pdf417Layout::Grid rptReport::deviceGrid(const QPainter& painter) const
{
    // A paged device (a PDF writer, a printer) puts its origin at its paint
    // area's corner, which it rounds to its own dots: 500 twips are 417
    // dots of 1200 dpi, not 416.67. Module edges laid out from the nominal
    // margin would all fall a third of a dot past the paper's grid, and a
    // printer that does not anti-alias paints every bar one dot wider.
    const auto* paged = dynamic_cast<const QPagedPaintDevice*>(painter.device());
    const QTransform toDevice = painter.deviceTransform();
    if (!paged || !toDevice.isInvertible() || toDevice.type() > QTransform::TxScale)
        return paperGrid();
    const int dpi = painter.device()->logicalDpiX();
    const QRect paintArea = paged->pageLayout().paintRectPixels(dpi);
    const QTransform toTwips = toDevice.inverted();
    Pdf417Layout::Grid grid;
    grid.step = dpi / kSymbolGridDotsPerInch * toTwips.m11();
    grid.origin = toTwips.map(QPointF(-paintArea.left(), -paintArea.top()));
    return grid;
}

Pdf417Layout rptReport::symbolLayout() const
{
    return symbolLayout(paperGrid());
}

Pdf417Layout rptReport::symbolLayout(const Pdf417Layout::Grid& grid) const
{
    const ReportItem* box = m_page.find(DeclarationLayout::requestTableName());
    if (!box)
        return Pdf417Layout();
    const QRectF area(box->rect);
    const QList<QRectF> taken = printedAreas();
    const Pdf417Layout layout =
        Pdf417Layout::fit(m_printedSymbol, area, taken, ReportPage::kTwipsPerMm, m_requestTable.moduleWidthMm,
                          m_requestTable.rowRatio, grid);
    if (layout.isNull() || grid.step <= 0 || m_printedSymbol.columns() == m_requestTable.symbol.columns())
        return layout;
    // A symbol widened to fit has rows of just the least height. A tilted
    // scan crosses from row to row along the row's length, so it is the
    // rows' height against that length that counts: modules one dot
    // narrower, the rows as high in dots as the box holds, read a few
    // tenths of a degree more tilt (and 8 dots are still 0.34 mm).
    const double narrower = layout.moduleWidth() - grid.step;
    const double quiet = 2 * Pdf417Layout::kQuietZoneModules * narrower;
    const double rowHeight =
        std::floor((area.height() - quiet) / m_printedSymbol.rows() / grid.step + 1e-6) * grid.step;
    if (narrower <= 0 || rowHeight / narrower <= layout.rowRatio() + 1e-9)
        return layout;
    const Pdf417Layout taller =
        Pdf417Layout::fit(m_printedSymbol, area, taken, ReportPage::kTwipsPerMm,
                          (narrower + grid.step / 2) / ReportPage::kTwipsPerMm, rowHeight / narrower, grid);
    return taller.rowRatio() > layout.rowRatio() + 1e-9 && taller.rowHeight() >= layout.rowHeight() - 1e-9
               ? taller
               : layout;
}

void rptReport::paintRequestTable(QPainter& painter, const QRect& box) const
{
    const Pdf417Layout layout = symbolLayout(deviceGrid(painter));
    if (!layout.isNull()) {
        Pdf417Painter::paint(painter, m_printedSymbol, layout.symbolRect());
        return;
    }
    if (m_requestTable.picture.isNull())
        return;
    // Only a bitmap: keep its proportions and keep it out of JPEG.
    QSizeF size = QSizeF(m_requestTable.picture.size()).scaled(QSizeF(box.size()), Qt::KeepAspectRatio);
    const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
    painter.save();
    painter.setRenderHint(QPainter::LosslessImageRendering);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, m_requestTable.picture);
    painter.restore();
}

void rptReport::paint(QPainter& painter) const
{
    ReportPainter::paintItems(painter, m_page, m_labels, [this](QPainter& p, const ReportItem& item) {
        if (item.name == DeclarationLayout::requestTableName())
            paintRequestTable(p, item.rect);
    });
}
