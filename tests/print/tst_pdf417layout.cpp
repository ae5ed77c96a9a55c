#include "Pdf417Encoder.h"
#include "Pdf417Layout.h"
#include "Pdf417Painter.h"
#include "SymbolFixtures.h"
#include "ZxingReader.h"

#include <QFile>
#include <QPainter>
#include <QtTest>

namespace {

// A box as wide as the report's and lower than it, 9345 x 2643 twips, in
// millimetres: low enough to make the largest symbols give way.
const QSizeF kReportBoxMm(9345 * 25.4 / 1440, 2643 * 25.4 / 1440);
constexpr double kNarrowBarWidthMm = 0.4;

Pdf417Symbol symbolOf(const QByteArray& bytes)
{
    return Pdf417Encoder().encode(bytes);
}

} // namespace

class TestPdf417Layout : public QObject
{
    Q_OBJECT

private slots:
    void fitReportBox_data();
    void fitReportBox();
    void fitOnAGrid();
    void printedSymbolReads_data();
    void printedSymbolReads();
};

void TestPdf417Layout::fitReportBox_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("moduleWidth");
    QTest::addColumn<double>("rowRatio");

    const double height = kReportBoxMm.height();
    // Small symbols keep the control's module width and 3:1 rows.
    QTest::newRow("empty declaration") << ('\b' + QByteArray(28, '\n') + '\r') << 10 << 0.4 << 3.0;
    // 48 rows at 3:1 would need narrower modules: the rows flatten instead.
    QTest::newRow("560-byte declaration")
        << fixture(QStringLiteral("declaration-medium.gbk")) << 48 << 0.4 << (height - 4 * 0.4) / 48 / 0.4;
    // 79 rows even at 1.5:1 do not fit 0.4 mm modules: the modules narrow.
    QTest::newRow("longest declaration")
        << fixture(QStringLiteral("declaration-longest.gbk")) << 79 << height / (79 * 1.5 + 4) << 1.5;
    QTest::newRow("90 rows") << QByteArray(1068, 'x') << 90 << height / (90 * 1.5 + 4) << 1.5;
}

void TestPdf417Layout::fitReportBox()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, rows);
    QFETCH(double, moduleWidth);
    QFETCH(double, rowRatio);

    const Pdf417Symbol symbol = symbolOf(bytes);
    QCOMPARE(symbol.rows(), rows);
    const QRectF box(QPointF(10, 20), kReportBoxMm);
    const Pdf417Layout layout = Pdf417Layout::fit(symbol, box, 1.0, kNarrowBarWidthMm, 3.0);
    QVERIFY(!layout.isNull());
    QVERIFY(qAbs(layout.moduleWidth() - moduleWidth) < 1e-9);
    QVERIFY(qAbs(layout.rowRatio() - rowRatio) < 1e-9);

    // Centred, whole, with a quiet zone of two modules on every side.
    const QRectF rect = layout.symbolRect();
    QVERIFY(qAbs(rect.width() - symbol.moduleWidth() * layout.moduleWidth()) < 1e-9);
    QVERIFY(qAbs(rect.height() - symbol.rows() * layout.rowHeight()) < 1e-9);
    QVERIFY(qAbs(rect.center().x() - box.center().x()) < 1e-9);
    QVERIFY(qAbs(rect.center().y() - box.center().y()) < 1e-9);
    const double quiet = 2 * layout.moduleWidth() - 1e-9;
    QVERIFY(rect.left() - box.left() >= quiet && box.right() - rect.right() >= quiet);
    QVERIFY(rect.top() - box.top() >= quiet && box.bottom() - rect.bottom() >= quiet);
}

// On a grid, lengths are whole steps and the corner is a grid point, as
// near the centre as the grid allows; the symbol still fits with its quiet zone.
void TestPdf417Layout::fitOnAGrid()
{
    const Pdf417Symbol symbol = symbolOf(fixture(QStringLiteral("declaration-longest.gbk")));
    const QRectF box(QPointF(10.3, 20.7), kReportBoxMm);
    Pdf417Layout::Grid grid;
    grid.step = 25.4 / 600;
    grid.origin = QPointF(-3.1, -5.2);
    const Pdf417Layout layout = Pdf417Layout::fit(symbol, box, 1.0, kNarrowBarWidthMm, 3.0, grid);
    QVERIFY(!layout.isNull());
    auto steps = [&](double length) { return length / grid.step; };
    auto whole = [](double n) { return qAbs(n - std::round(n)) < 1e-6; };
    QVERIFY(whole(steps(layout.moduleWidth())));
    QVERIFY(whole(steps(layout.rowHeight())));
    QVERIFY(whole(steps(layout.symbolRect().left() - grid.origin.x())));
    QVERIFY(whole(steps(layout.symbolRect().top() - grid.origin.y())));
    QVERIFY(layout.rowRatio() >= Pdf417Layout::kMinimumRowRatio - 1e-9);
    const double quiet = 2 * layout.moduleWidth() - grid.step;
    QVERIFY(box.contains(layout.symbolRect().adjusted(-quiet, -quiet, quiet, quiet)));
    QVERIFY(qAbs(layout.symbolRect().center().x() - box.center().x()) <= grid.step);
    QVERIFY(qAbs(layout.symbolRect().center().y() - box.center().y()) <= grid.step);
}

void TestPdf417Layout::printedSymbolReads_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("dpi");

    const QByteArray medium = fixture(QStringLiteral("declaration-medium.gbk"));
    const QByteArray longest = fixture(QStringLiteral("declaration-longest.gbk"));
    QTest::newRow("560 bytes at 300 dpi") << medium << 300;
    QTest::newRow("longest at 300 dpi") << longest << 300;
    QTest::newRow("longest at 600 dpi") << longest << 600;
    QTest::newRow("longest at 203 dpi") << longest << 203;
}

// The report's box drawn as a printer would: rectangles at the printer's
// resolution, module edges falling between its dots.
void TestPdf417Layout::printedSymbolReads()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, dpi);

    const Pdf417Symbol symbol = symbolOf(bytes);
    const double dotsPerMm = dpi / 25.4;
    const QRectF box(QPointF(0, 0), kReportBoxMm * dotsPerMm);
    const Pdf417Layout layout = Pdf417Layout::fit(symbol, box, dotsPerMm, kNarrowBarWidthMm, 3.0);

    QImage page(box.size().toSize() + QSize(40, 40), QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.translate(20, 20);
        Pdf417Painter::paint(painter, symbol, layout.symbolRect());
    }
    const auto read = ZxingReader::readPdf417(page);
    QVERIFY(read.has_value());
    QCOMPARE(read->toHex(), bytes.toHex());
}

QTEST_GUILESS_MAIN(TestPdf417Layout)
#include "tst_pdf417layout.moc"
