#include "print/Pdf417Encoder.h"
#include "print/Pdf417Layout.h"
#include "print/Pdf417Painter.h"
#include "tests/print/SymbolFixtures.h"
#include "tests/print/ZxingReader.h"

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
    void widenedToFit_data();
    void widenedToFit();
    void keepsClearOfWhatIsPrinted();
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
    // 48 rows at 3:1 need narrower modules; the rows never flatten.
    QTest::newRow("560-byte declaration")
        << fixture(QStringLiteral("declaration-medium.gbk")) << 48 << height / (48 * 3 + 4) << 3.0;
    QTest::newRow("longest declaration")
        << fixture(QStringLiteral("declaration-longest.gbk")) << 79 << height / (79 * 3 + 4) << 3.0;
    QTest::newRow("90 rows") << QByteArray(1068, 'x') << 90 << height / (90 * 3 + 4) << 3.0;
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
    QCOMPARE(qRound(steps(layout.rowHeight())), 3 * qRound(steps(layout.moduleWidth())));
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

// The report's box, 9345 x 3690 twips, on a grid of 600 dpi: modules of
// 0.4 mm are 9 dots. Too many rows for the box become more columns, the
// rows stay 3 modules high, and the symbol reads back as the same bytes.
void TestPdf417Layout::widenedToFit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<double>("boxHeightTwips");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("moduleDots");

    const QByteArray medium = fixture(QStringLiteral("declaration-medium.gbk"));
    const QByteArray longest = fixture(QStringLiteral("declaration-longest.gbk"));
    QTest::newRow("fits at 10 columns: unchanged") << medium << 3690.0 << 10 << 5 << 9;
    // 777 data codewords: with 128 correction codewords in 17 columns of 54 rows.
    QTest::newRow("longest: more columns, one level more") << longest << 3690.0 << 17 << 6 << 9;
    // 2643 twips hold 39 rows of 9-dot modules: level 6 would need 24
    // columns and level 5 22, both wider than the box. The rows stay at
    // 3 modules: the fewest columns that give the widest modules, 8 dots.
    QTest::newRow("a lower box: narrower modules, rows kept") << longest << 2643.0 << 20 << 5 << 8;
}

void TestPdf417Layout::widenedToFit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(double, boxHeightTwips);
    QFETCH(int, columns);
    QFETCH(int, level);
    QFETCH(int, moduleDots);

    Pdf417Encoder encoder;
    encoder.setRaiseToRecommendedLevel(true);
    const Pdf417Symbol control = encoder.encode(bytes);
    QCOMPARE(control.columns(), 10);
    const double twipsPerMm = 1440 / 25.4;
    const QRectF box(660, 12120, 9345, boxHeightTwips);
    Pdf417Layout::Grid grid;
    grid.step = 1440.0 / 600;
    grid.origin = QPointF(-500, -500);
    const Pdf417Symbol printed =
        Pdf417Layout::widenedToFit(control, box, {}, twipsPerMm, kNarrowBarWidthMm, 3.0, grid);
    QCOMPARE(printed.columns(), columns);
    QCOMPARE(printed.errorCorrectionLevel(), level);
    const Pdf417Layout layout = Pdf417Layout::fit(printed, box, twipsPerMm, kNarrowBarWidthMm, 3.0, grid);
    QCOMPARE(qRound(layout.moduleWidth() / grid.step), moduleDots);
    QCOMPARE(qRound(layout.rowHeight() / grid.step), 3 * moduleDots);
    QVERIFY(box.contains(layout.quietZoneRect()));

    const auto read = ZxingReader::readPdf417(Pdf417Painter::toImage(printed, 3, 9, 2));
    QVERIFY(read.has_value());
    QCOMPARE(read->toHex(), bytes.toHex());
}

// Something printed inside the box (a page number in its corner): the
// symbol moves off it, and stays centred where it can.
void TestPdf417Layout::keepsClearOfWhatIsPrinted()
{
    const QRectF box(0, 0, 200, 60);
    const Pdf417Symbol symbol = symbolOf(QByteArray(600, 'x'));
    const Pdf417Layout free = Pdf417Layout::fit(symbol, box, {}, 1.0, 0.4, 3.0, {});
    QVERIFY(qAbs(free.symbolRect().center().x() - box.center().x()) < 1e-9);

    // Beside the symbol's place: nothing moves.
    const QRectF corner(190, 55, 10, 5);
    QCOMPARE(Pdf417Layout::fit(symbol, box, {corner}, 1.0, 0.4, 3.0, {}).symbolRect(), free.symbolRect());
    // Across it: the symbol moves into the free part that takes it whole.
    const QRectF inTheWay(free.symbolRect().right() - 5, 50, 30, 10);
    const Pdf417Layout moved = Pdf417Layout::fit(symbol, box, {inTheWay}, 1.0, 0.4, 3.0, {});
    QVERIFY(!moved.quietZoneRect().intersects(inTheWay));
    QVERIFY(box.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(moved.quietZoneRect()));
    QCOMPARE(moved.moduleWidth(), free.moduleWidth());
    QCOMPARE(moved.rowRatio(), 3.0);

    const QList<QRectF> areas = Pdf417Layout::freeAreas(box, {inTheWay});
    QCOMPARE(areas.size(), 3); // left of it, right of it, above it (it reaches the bottom)
    for (const QRectF& a : areas)
        QVERIFY(!a.intersects(inTheWay) && box.contains(a));
}

QTEST_GUILESS_MAIN(TestPdf417Layout)
#include "tst_pdf417layout.moc"
