#include "Pdf417Encoder.h"
#include "Pdf417Layout.h"
#include "Pdf417Painter.h"
#include "SymbolFixtures.h"
#include "ZxingReader.h"

#include <QFile>
#include <QPainter>
#include <QtTest>

namespace {

// The report's barcode box, 9345 x 2643 twips, in millimetres.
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
    void printedSymbolReads_data();
    void printedSymbolReads();
};

void TestPdf417Layout::fitReportBox_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("moduleWidth");
    QTest::addColumn<double>("rowRatio");

    // Small symbols keep the control's module width and 3:1 rows.
    QTest::newRow("empty declaration") << ('\b' + QByteArray(28, '\n') + '\r') << 10 << 0.4 << 3.0;
    // 48 rows at 3:1 fill the height with 0.315 mm modules.
    QTest::newRow("560-byte declaration") << fixture(QStringLiteral("declaration-medium.gbk")) << 48
                                          << kReportBoxMm.height() / (48 * 3 + 4) << 3.0;
    // 79 rows at 3:1 would give 0.193 mm modules: the rows flatten to keep 0.254 mm.
    QTest::newRow("longest declaration") << fixture(QStringLiteral("declaration-longest.gbk")) << 79 << 0.254
                                         << (kReportBoxMm.height() / 0.254 - 4) / 79;
    // 90 rows: even 2:1 rows leave the modules just under 0.254 mm.
    QTest::newRow("90 rows") << QByteArray(1068, 'x') << 90 << kReportBoxMm.height() / (90 * 2 + 4) << 2.0;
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
