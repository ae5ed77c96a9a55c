#include "print/Pdf417Encoder.h"
#include "print/Pdf417ErrorCorrection.h"
#include "print/Pdf417Painter.h"
#include "print/Pdf417Patterns.h"
#include "tests/print/SymbolFixtures.h"
#include "tests/print/ZxingReader.h"

#include <QFile>
#include <QtTest>

namespace {

// The empty declaration's barcode text: backspace, 28 line feeds, carriage return.
QByteArray emptyDeclaration()
{
    return '\b' + QByteArray(28, '\n') + '\r';
}

// Horner evaluation of the whole symbol as a polynomial over GF(929), the
// first codeword the highest coefficient.
int evaluate(const QList<int>& codewords, int x)
{
    long long value = 0;
    for (int c : codewords)
        value = (value * x + c) % 929;
    return int(value);
}

int power(int base, int exponent)
{
    long long r = 1;
    for (int i = 0; i < exponent; ++i)
        r = r * base % 929;
    return int(r);
}

} // namespace

Q_DECLARE_METATYPE(Pdf417Encoder::Error)

class TestPdf417Encoder : public QObject
{
    Q_OBJECT

private slots:
    void byteCompaction_data();
    void byteCompaction();
    void sizing_data();
    void sizing();
    void refusal_data();
    void refusal();
    void generatorPolynomial_data();
    void generatorPolynomial();
    void correctionCodewordsAreRoots_data();
    void correctionCodewordsAreRoots();
    void rowIndicators();
    void moduleRows();
    void recommendedLevel_data();
    void recommendedLevel();
};

void TestPdf417Encoder::byteCompaction_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("expected");

    QTest::newRow("empty") << QByteArray() << QList<int>{924};
    QTest::newRow("one group of zeros and a one")
        << QByteArray("\0\0\0\0\0\1", 6) << QList<int>{924, 0, 0, 0, 0, 1};
    QTest::newRow("largest group") << QByteArray(6, char(0xFF)) << QList<int>{924, 429, 11, 71, 222, 855};
    QTest::newRow("group then leftover")
        << QByteArray("\b\n\n\n\n\n\r", 7) << QList<int>{901, 13, 425, 106, 294, 658, 13};
    QTest::newRow("leftover only") << QByteArray("\xd5\xc5\xc8\xfd\xb7", 5)
                                   << QList<int>{901, 213, 197, 200, 253, 183};
}

void TestPdf417Encoder::byteCompaction()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, expected);
    QCOMPARE(Pdf417Encoder::byteCompaction(bytes), expected);
}

void TestPdf417Encoder::sizing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("latch");
    QTest::addColumn<int>("compacted"); // codewords after the latch
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("expectedColumns");

    // 30 bytes: 5 groups, 25 codewords; 35 with the correction fit in 4 rows,
    // raised to the 10 rows of the control's default.
    QTest::newRow("empty declaration") << emptyDeclaration() << 10 << 924 << 25 << 10 << 10;
    QTest::newRow("31 bytes") << allByteValues(31) << 10 << 901 << 26 << 10 << 10;
    QTest::newRow("107 bytes fill 10 x 10") << allByteValues(107) << 10 << 901 << 90 << 10 << 10;
    QTest::newRow("108 bytes fill 10 x 10") << allByteValues(108) << 10 << 924 << 90 << 10 << 10;
    QTest::newRow("109 bytes need an 11th row") << allByteValues(109) << 10 << 901 << 91 << 11 << 10;
    QTest::newRow("560-byte declaration")
        << fixture(QStringLiteral("declaration-medium.gbk")) << 10 << 901 << 467 << 48 << 10;
    QTest::newRow("longest declaration")
        << fixture(QStringLiteral("declaration-longest.gbk")) << 10 << 901 << 775 << 79 << 10;
    QTest::newRow("one column") << emptyDeclaration() << 1 << 924 << 25 << 35 << 1;
    QTest::newRow("thirty columns") << emptyDeclaration() << 30 << 924 << 25 << 10 << 30;
    // 1074 bytes: 895 + 2 + 8 = 905 codewords, 91 rows of 10: one more column.
    QTest::newRow("raised to 11 columns") << allByteValues(1074) << 10 << 924 << 895 << 83 << 11;
    // 330 bytes: 275 + 10 = 285 codewords, 95 rows of 3, 72 rows of 4.
    QTest::newRow("raised to 4 columns") << allByteValues(330) << 3 << 924 << 275 << 72 << 4;
    QTest::newRow("largest that fits") << allByteValues(1096) << 10 << 901 << 914 << 84 << 11;
}

void TestPdf417Encoder::sizing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, columns);
    QFETCH(int, latch);
    QFETCH(int, compacted);
    QFETCH(int, rows);
    QFETCH(int, expectedColumns);

    Pdf417Encoder encoder;
    encoder.setColumns(columns);
    Pdf417Encoder::Error error = Pdf417Encoder::Error::TooManyCodewords;
    const Pdf417Symbol symbol = encoder.encode(bytes, &error);
    QCOMPARE(error, Pdf417Encoder::Error::None);
    QVERIFY(!symbol.isNull());
    QCOMPARE(symbol.rows(), rows);
    QCOMPARE(symbol.columns(), expectedColumns);
    QCOMPARE(symbol.errorCorrectionLevel(), 2);

    const QList<int>& codewords = symbol.codewords();
    QCOMPARE(codewords.size(), rows * expectedColumns);
    const int lengthDescriptor = rows * expectedColumns - 8;
    QCOMPARE(codewords[0], lengthDescriptor);
    QCOMPARE(codewords[1], latch);
    QCOMPARE(codewords.mid(1, 1 + compacted), Pdf417Encoder::byteCompaction(bytes));
    // Everything between the data and the correction is padding.
    const int padding = lengthDescriptor - 2 - compacted;
    QVERIFY(padding >= 0);
    QCOMPARE(codewords.mid(2 + compacted, padding), QList<int>(padding, 900));
}

void TestPdf417Encoder::refusal_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("minimumRows");
    QTest::addColumn<int>("level");
    QTest::addColumn<Pdf417Encoder::Error>("error");

    const auto tooMany = Pdf417Encoder::Error::TooManyCodewords;
    const auto invalid = Pdf417Encoder::Error::InvalidSettings;
    // 925 + 2 + 8 = 935 codewords.
    QTest::newRow("data above 928 codewords") << allByteValues(1110) << 10 << 10 << 2 << tooMany;
    // 925 codewords need 85 rows of 11 = 935 places.
    QTest::newRow("padding above 928 codewords") << allByteValues(1097) << 10 << 10 << 2 << tooMany;
    QTest::newRow("far too long") << allByteValues(100000) << 10 << 10 << 2 << tooMany;
    QTest::newRow("30 columns of 90 rows") << emptyDeclaration() << 30 << 90 << 2 << tooMany;
    QTest::newRow("level 8 leaves no room") << allByteValues(500) << 10 << 10 << 8 << tooMany;
    QTest::newRow("no columns") << emptyDeclaration() << 0 << 10 << 2 << invalid;
    QTest::newRow("31 columns") << emptyDeclaration() << 31 << 10 << 2 << invalid;
    QTest::newRow("91 rows") << emptyDeclaration() << 10 << 91 << 2 << invalid;
    QTest::newRow("level 9") << emptyDeclaration() << 10 << 10 << 9 << invalid;
    QTest::newRow("level -1") << emptyDeclaration() << 10 << 10 << -1 << invalid;
}

void TestPdf417Encoder::refusal()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, columns);
    QFETCH(int, minimumRows);
    QFETCH(int, level);
    QFETCH(Pdf417Encoder::Error, error);

    Pdf417Encoder encoder;
    encoder.setColumns(columns);
    encoder.setMinimumRows(minimumRows);
    encoder.setErrorCorrectionLevel(level);
    Pdf417Encoder::Error actual = Pdf417Encoder::Error::None;
    const Pdf417Symbol symbol = encoder.encode(bytes, &actual);
    QVERIFY(symbol.isNull());
    QCOMPARE(actual, error);
    QVERIFY(!Pdf417Encoder::errorString(actual).isEmpty());
}

void TestPdf417Encoder::generatorPolynomial_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QList<int>>("coefficients");
    // As tabulated in ISO/IEC 15438, lowest degree first.
    QTest::newRow("level 0") << 0 << QList<int>{27, 917};
    QTest::newRow("level 1") << 1 << QList<int>{522, 568, 723, 809};
    QTest::newRow("level 2") << 2 << QList<int>{237, 308, 436, 284, 646, 653, 428, 379};
}

void TestPdf417Encoder::generatorPolynomial()
{
    QFETCH(int, level);
    QFETCH(QList<int>, coefficients);
    QCOMPARE(Pdf417ErrorCorrection::generator(level), coefficients);
}

void TestPdf417Encoder::correctionCodewordsAreRoots_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("level");
    QTest::newRow("empty declaration, level 2") << emptyDeclaration() << 2;
    QTest::newRow("longest declaration, level 2") << fixture(QStringLiteral("declaration-longest.gbk")) << 2;
    QTest::newRow("level 0") << allByteValues(40) << 0;
    QTest::newRow("level 5") << allByteValues(200) << 5;
    QTest::newRow("level 8") << allByteValues(100) << 8;
}

// A valid symbol, read as a polynomial, vanishes at the generator's roots
// 3^1 .. 3^k, and a single changed codeword breaks that.
void TestPdf417Encoder::correctionCodewordsAreRoots()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, level);
    Pdf417Encoder encoder;
    encoder.setErrorCorrectionLevel(level);
    const Pdf417Symbol symbol = encoder.encode(bytes);
    QVERIFY(!symbol.isNull());
    const int k = 2 << level;
    QList<int> codewords = symbol.codewords();
    QCOMPARE(codewords.mid(codewords.size() - k),
             Pdf417ErrorCorrection::compute(codewords.first(codewords.size() - k), level));
    for (int i = 1; i <= k; ++i)
        QCOMPARE(evaluate(codewords, power(3, i)), 0);

    codewords[codewords.size() / 2] = (codewords[codewords.size() / 2] + 1) % 929;
    bool anyNonZero = false;
    for (int i = 1; i <= k; ++i)
        anyNonZero = anyNonZero || evaluate(codewords, power(3, i)) != 0;
    QVERIFY(anyNonZero);
}

// Worked by hand from the standard's formulas for 10 rows, 10 columns,
// level 2: rows-1 = 9 gives 9/3 = 3 and 9%3 = 0, level gives 6.
void TestPdf417Encoder::rowIndicators()
{
    const Pdf417Symbol symbol = Pdf417Encoder().encode(emptyDeclaration());
    QCOMPARE(symbol.rows(), 10);
    const QList<int> left{3, 6, 9, 33, 36, 39, 63, 66, 69, 93};
    const QList<int> right{9, 3, 6, 39, 33, 36, 69, 63, 66, 99};
    for (int row = 0; row < 10; ++row) {
        QCOMPARE(symbol.leftRowIndicator(row), left[row]);
        QCOMPARE(symbol.rightRowIndicator(row), right[row]);
    }

    // 79 rows of 11 columns at level 0: (79-1)/3 = 26, (79-1)%3 = 0.
    const Pdf417Symbol big(79, 11, 0, QList<int>(79 * 11, 0));
    QCOMPARE(big.leftRowIndicator(78), 30 * 26 + 26);
    QCOMPARE(big.rightRowIndicator(78), 30 * 26 + 10);
    QCOMPARE(big.leftRowIndicator(76), 30 * 25 + 0);
    QCOMPARE(big.rightRowIndicator(77), 30 * 25 + 0);
}

// Every row: start, left indicator, the row's codewords, right indicator,
// stop, each in the row's cluster.
void TestPdf417Encoder::moduleRows()
{
    Pdf417Encoder encoder;
    encoder.setColumns(6);
    const Pdf417Symbol symbol = encoder.encode(fixture(QStringLiteral("declaration-medium.gbk")));
    QVERIFY(!symbol.isNull());
    QCOMPARE(symbol.moduleWidth(), 17 * 6 + 69);

    auto bitsAt = [&symbol](int row, int x, int count) {
        quint32 bits = 0;
        for (int i = 0; i < count; ++i)
            bits = (bits << 1) | (symbol.module(row, x + i) ? 1u : 0u);
        return bits;
    };
    for (int row = 0; row < symbol.rows(); ++row) {
        const int cluster = row % 3;
        QCOMPARE(bitsAt(row, 0, 17), Pdf417Patterns::startModules());
        QCOMPARE(bitsAt(row, 17, 17), Pdf417Patterns::modules(cluster, symbol.leftRowIndicator(row)));
        for (int column = 0; column < 6; ++column)
            QCOMPARE(bitsAt(row, 34 + 17 * column, 17),
                     Pdf417Patterns::modules(cluster, symbol.codewords()[row * 6 + column]));
        QCOMPARE(bitsAt(row, 34 + 102, 17), Pdf417Patterns::modules(cluster, symbol.rightRowIndicator(row)));
        QCOMPARE(bitsAt(row, 34 + 119, 18), Pdf417Patterns::stopModules());
    }
}

// The least level is raised to the one recommended for the amount of data,
// as far as the symbol can hold it; the level asked for is never lowered.
void TestPdf417Encoder::recommendedLevel_data()
{
    QTest::addColumn<int>("byteCount");
    QTest::addColumn<int>("leastLevel");
    QTest::addColumn<int>("level");

    // Data codewords: the length descriptor, the latch, 5 per 6 bytes.
    QTest::newRow("30 bytes: 27 codewords") << 30 << 2 << 2;
    QTest::newRow("48 bytes: 42 codewords") << 48 << 2 << 3;
    QTest::newRow("186 bytes: 157 codewords") << 186 << 2 << 3;
    QTest::newRow("192 bytes: 162 codewords") << 192 << 2 << 4;
    QTest::newRow("384 bytes: 322 codewords") << 384 << 2 << 5;
    QTest::newRow("929 bytes, the largest declaration") << 929 << 2 << 5;
    QTest::newRow("level asked above the recommendation") << 30 << 6 << 6;
    // 1044 bytes: 872 codewords; 64 more would pass 928, 32 do not.
    QTest::newRow("too full for level 5") << 1044 << 2 << 4;
}

void TestPdf417Encoder::recommendedLevel()
{
    QFETCH(int, byteCount);
    QFETCH(int, leastLevel);
    QFETCH(int, level);

    Pdf417Encoder encoder;
    encoder.setErrorCorrectionLevel(leastLevel);
    encoder.setRaiseToRecommendedLevel(true);
    const Pdf417Symbol symbol = encoder.encode(allByteValues(byteCount));
    QVERIFY(!symbol.isNull());
    QCOMPARE(symbol.errorCorrectionLevel(), level);
    QCOMPARE(symbol.codewords().size(), symbol.rows() * symbol.columns());
    // A reader takes the symbol at that level.
    const auto read = ZxingReader::readPdf417(Pdf417Painter::toImage(symbol, 2, 6));
    QVERIFY(read.has_value());
    QCOMPARE(read->toHex(), allByteValues(byteCount).toHex());

    // Without raising, the level asked for is kept.
    encoder.setRaiseToRecommendedLevel(false);
    QCOMPARE(encoder.encode(allByteValues(byteCount)).errorCorrectionLevel(), leastLevel);
}

QTEST_GUILESS_MAIN(TestPdf417Encoder)
#include "tst_pdf417encoder.moc"
