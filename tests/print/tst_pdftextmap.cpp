// The character maps of our PDF files name the ideographs the form prints,
// not the radicals that share their glyphs.
#include "print/CjkFonts.h"
#include "print/PdfTextMap.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestPdfTextMap : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(CjkFonts::install()); }

    void facesShareRadicalGlyphsWithIdeographs_data()
    {
        QTest::addColumn<uint>("radical");
        QTest::addColumn<uint>("ideograph");
        QTest::newRow("cart") << 0x2ECBu << 0x8F66u; // 车
        QTest::newRow("sun") << 0x2F47u << 0x65E5u;  // 日
        QTest::newRow("body") << 0x2F9Du << 0x8EABu; // 身
        QTest::newRow("moon") << 0x2F49u << 0x6708u; // 月
    }
    void facesShareRadicalGlyphsWithIdeographs()
    {
        QFETCH(uint, radical);
        QFETCH(uint, ideograph);
        QCOMPARE(uint(PdfTextMap::reportRadicalIdeographs().value(radical)), ideograph);
    }

    void mapsGetTheirIdeographs_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("a list of a range") << QByteArray("<0001> <0003> [<2ECB> <8F86> <2F47> ]")
                                           << QByteArray("<0001> <0003> [<8F66> <8F86> <65E5> ]");
        QTest::newRow("a range of one glyph")
            << QByteArray("<0005> <0005> <2ECB>") << QByteArray("<0005> <0005> <8F66>");
        // Counting up from a radical: changing its start would change the rest.
        QTest::newRow("a range of several glyphs")
            << QByteArray("<0005> <0006> <2ECB>") << QByteArray("<0005> <0006> <2ECB>");
    }
    void mapsGetTheirIdeographs()
    {
        QFETCH(QByteArray, lines);
        QFETCH(QByteArray, expected);
        const QHash<char32_t, char32_t> map{{0x2ECB, 0x8F66}, {0x2F47, 0x65E5}};
        // A glyph numbered like a radical is a glyph, not a character.
        const QByteArray chars = "1 beginbfchar\n<2ECB> <2ECB>\nendbfchar\n";
        const QByteArray pdf = "%PDF-1.4\n1 0 obj\n<< /Length 9 >>\nstream\n/CIDInit begincmap\n" + chars +
                               "2 beginbfrange\n" + lines +
                               "\nendbfrange\nendcmap\nendstream\n"
                               "<2ECB> outside a map\n";
        const QByteArray fixed = PdfTextMap::withIdeographs(pdf, map);
        QCOMPARE(fixed.size(), pdf.size());
        QVERIFY(fixed.contains(QByteArray("\n" + expected + "\n")));
        QVERIFY(fixed.contains("<2ECB> <8F66>\n"));
        QVERIFY(fixed.endsWith("<2ECB> outside a map\n"));
    }
};

QTEST_MAIN(TestPdfTextMap)
#include "tst_pdftextmap.moc"
