#include "print/Pdf417Encoder.h"
#include "print/Pdf417Painter.h"
#include "print/Pdf417Patterns.h"
#include "tests/print/ZxingReader.h"

#include <QSet>
#include <QtTest>

#include <array>

namespace {

// The eight element widths of a bar-space sequence, leftmost first.
std::array<int, 8> elements(quint32 sequence)
{
    std::array<int, 8> e{};
    for (int i = 7; i >= 0; --i) {
        e[i] = int(sequence % 10);
        sequence /= 10;
    }
    return e;
}

// Widths of the runs of equal modules in the low `count` bits, leftmost first.
QList<int> runs(quint32 bits, int count)
{
    QList<int> widths;
    int previous = -1;
    for (int i = count - 1; i >= 0; --i) {
        const int bit = (bits >> i) & 1;
        if (bit == previous)
            ++widths.last();
        else
            widths.append(1);
        previous = bit;
    }
    return widths;
}

// Six base-900 digits -> the 6 bytes of a byte-compaction group.
QByteArray groupBytes(const QList<int>& digits)
{
    quint64 value = 0;
    for (int d : digits)
        value = value * 900 + quint64(d);
    QByteArray bytes(6, '\0');
    for (int i = 5; i >= 0; --i) {
        bytes[i] = char(value & 0xFF);
        value >>= 8;
    }
    return bytes;
}

} // namespace

class TestPdf417Patterns : public QObject
{
    Q_OBJECT

private slots:
    void clusterTable_data();
    void clusterTable();
    void startAndStop();
    void zxingReadsEveryCodeword();
};

void TestPdf417Patterns::clusterTable_data()
{
    QTest::addColumn<int>("clusterIndex");
    QTest::newRow("cluster 0") << 0;
    QTest::newRow("cluster 3") << 1;
    QTest::newRow("cluster 6") << 2;
}

void TestPdf417Patterns::clusterTable()
{
    QFETCH(int, clusterIndex);
    const int clusterNumber = 3 * clusterIndex;
    QSet<quint32> seen;
    std::array<int, 6> previousKey{};
    for (int v = 0; v < Pdf417Patterns::kCodewordCount; ++v) {
        const quint32 sequence = Pdf417Patterns::barSpaceSequence(clusterIndex, v);
        const auto e = elements(sequence);
        QVERIFY2(sequence >= 11111111 && sequence <= 66666666, qPrintable(QString::number(v)));
        int sum = 0;
        for (int w : e) {
            QVERIFY2(w >= 1 && w <= 6, qPrintable(QString::number(v)));
            sum += w;
        }
        QCOMPARE(sum, 17);
        // The cluster number of ISO/IEC 15438 from the four bar widths.
        QCOMPARE((e[0] - e[2] + e[4] - e[6] + 9) % 9, clusterNumber);

        // The module form draws the same four bars and four spaces.
        const quint32 modules = Pdf417Patterns::modules(clusterIndex, v);
        QCOMPARE(modules >> 17, 0u);
        QVERIFY(modules & (1u << 16)); // starts with a bar
        QVERIFY(!(modules & 1u));      // ends with a space
        const QList<int> widths = runs(modules, 17);
        QCOMPARE(widths, QList<int>(e.begin(), e.end()));

        QVERIFY2(!seen.contains(modules), qPrintable(QString::number(v)));
        seen.insert(modules);

        // Each table runs in strictly ascending order of the edge-to-similar-
        // edge distances t2..t7; a swapped or mistyped entry breaks it.
        std::array<int, 6> key{};
        for (int i = 0; i < 6; ++i)
            key[i] = e[i + 1] + e[i + 2];
        if (v > 0)
            QVERIFY2(previousKey < key, qPrintable(QString::number(v)));
        previousKey = key;
    }
    QCOMPARE(seen.size(), Pdf417Patterns::kCodewordCount);
}

void TestPdf417Patterns::startAndStop()
{
    auto toText = [](quint32 bits, int count) {
        QString text;
        for (int i = count - 1; i >= 0; --i)
            text += (bits >> i) & 1 ? u'1' : u'0';
        return text;
    };
    QCOMPARE(toText(Pdf417Patterns::startModules(), 17), QStringLiteral("11111111010101000"));
    QCOMPARE(toText(Pdf417Patterns::stopModules(), 18), QStringLiteral("111111101000101001"));
}

// Every codeword value a data column can hold, in every cluster, drawn by us
// and read by zxing. Each value appears three times in rows of the same
// cluster within one symbol at error correction level 0 (two correction
// codewords), so a wrong pattern is never repaired by the reader.
void TestPdf417Patterns::zxingReadsEveryCodeword()
{
    constexpr int kColumns = 30;
    constexpr int kGroups = 179; // 2 + 5 * 179 + 2 correction = 899: 30 rows
    constexpr int kValuesPerSymbol = 75;
    constexpr int kCopies = 3;
    // The first digit of a group keeps the group's value below 2^48.
    constexpr int kMaxLeadingDigit = 428;

    for (int first = 0; first < 900; first += kValuesPerSymbol) {
        // Per cluster, the values still to place.
        std::array<QList<int>, 3> wanted;
        for (auto& list : wanted)
            for (int copy = 0; copy < kCopies; ++copy)
                for (int v = first; v < first + kValuesPerSymbol; ++v)
                    list.append(v);

        QList<int> planned; // data codewords after the latch
        QByteArray bytes;
        for (int g = 0; g < kGroups; ++g) {
            QList<int> digits;
            for (int d = 0; d < 5; ++d) {
                const int position = 2 + 5 * g + d; // after length descriptor and latch
                QList<int>& list = wanted[(position / kColumns) % 3];
                int value = 0;
                for (qsizetype i = 0; i < list.size(); ++i) {
                    if (d > 0 || list[i] <= kMaxLeadingDigit) {
                        value = list.takeAt(i);
                        break;
                    }
                }
                digits.append(value);
            }
            planned.append(digits);
            bytes.append(groupBytes(digits));
        }
        for (const auto& list : wanted)
            QVERIFY2(list.isEmpty(), "the plan did not place every value");

        Pdf417Encoder encoder;
        encoder.setColumns(kColumns);
        encoder.setMinimumRows(3);
        encoder.setErrorCorrectionLevel(0);
        const Pdf417Symbol symbol = encoder.encode(bytes);
        QVERIFY(!symbol.isNull());
        QCOMPARE(symbol.rows(), 30);
        QCOMPARE(symbol.codewords().mid(2, planned.size()), planned);

        const auto read = ZxingReader::readPdf417(Pdf417Painter::toImage(symbol, 2, 6));
        QVERIFY2(read.has_value(), qPrintable(QStringLiteral("values from %1 unreadable").arg(first)));
        QCOMPARE(*read, bytes);
    }
}

QTEST_GUILESS_MAIN(TestPdf417Patterns)
#include "tst_pdf417patterns.moc"
