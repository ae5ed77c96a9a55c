#include "platform/GbkCodec.h"

#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

class TestGbkCodec : public QObject
{
    Q_OBJECT

private slots:
    void encode_data();
    void encode();
    void decode_data();
    void decode();
    void roundTrip_data();
    void roundTrip();
    void byteCount_data();
    void byteCount();
    void unencodableIsReplacedNotDropped();
    void concurrentUse();
};

static QString fromUcs4(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

void TestGbkCodec::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("unencodable");

    QTest::newRow("empty") << QString() << QByteArray() << QString();
    QTest::newRow("ascii") << u"AZaz09 ~!"_s << QByteArray("AZaz09 ~!") << QString();
    // The barcode text is framed by a backspace and a carriage return.
    QTest::newRow("controls") << u"\b1\n2\r\t"_s << QByteArray("\b1\n2\r\t") << QString();
    QTest::newRow("nul") << QString(QChar(0)) << QByteArray(1, '\0') << QString();
    QTest::newRow("chinese") << u"中文"_s << QByteArray("\xD6\xD0\xCE\xC4") << QString();
    QTest::newRow("mixed") << u"a中1"_s << QByteArray::fromHex("61D6D031") << QString();
    QTest::newRow("full-width space") << u"\u3000"_s << QByteArray("\xA1\xA1") << QString();
    QTest::newRow("middle dot") << u"\u00B7"_s << QByteArray("\xA1\xA4") << QString();
    QTest::newRow("full-width comma") << u"，"_s << QByteArray("\xA3\xAC") << QString();
    // Code page 936 keeps the euro sign in the single byte 0x80.
    QTest::newRow("euro") << u"€"_s << QByteArray("\x80") << QString();

    const QString emoji = fromUcs4(U'\U0001F600');
    QTest::newRow("emoji") << (u"a"_s + emoji + u"b"_s) << QByteArray("a?b") << emoji;
    QTest::newRow("hangul") << u"한"_s << QByteArray("?") << u"한"_s;
    const QString extB = fromUcs4(U'\U00020000');
    QTest::newRow("cjk extension b") << extB << QByteArray("?") << extB;
    // Windows maps the user-defined area to private-use code points; iconv does
    // not, so such characters are reported rather than guessed.
    QTest::newRow("private use") << u"\uE000"_s << QByteArray("?") << u"\uE000"_s;
    QTest::newRow("repeated reported once")
        << (emoji + u"x"_s + emoji + u"한"_s) << QByteArray("?x??") << (emoji + u"한"_s);

    QTest::newRow("lone high surrogate inside")
        << (u"a"_s + QChar(0xD800) + u"b"_s) << QByteArray("a?b") << QString(QChar(0xD800));
    QTest::newRow("lone high surrogate at end")
        << (u"ab"_s + QChar(0xD83D)) << QByteArray("ab?") << QString(QChar(0xD83D));
    QTest::newRow("lone low surrogate")
        << (QChar(0xDC00) + u"中"_s) << QByteArray("?\xD6\xD0") << QString(QChar(0xDC00));
    QTest::newRow("reversed pair") << (QString(QChar(0xDE00)) + QChar(0xD83D)) << QByteArray("??")
                                   << (QString(QChar(0xDE00)) + QChar(0xD83D));
}

void TestGbkCodec::encode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, unencodable);

    QString missing = u"stale"_s;
    QCOMPARE(GbkCodec::encode(text, &missing), bytes);
    QCOMPARE(missing, unencodable);
    QCOMPARE(GbkCodec::encode(text), bytes);
    QCOMPARE(GbkCodec::unencodableCharacters(text), unencodable);
    QCOMPARE(GbkCodec::canEncode(text), unencodable.isEmpty());
}

void TestGbkCodec::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    const QString bad(QChar(QChar::ReplacementCharacter));
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("controls") << QByteArray("\ba\r\n") << u"\ba\r\n"_s;
    QTest::newRow("nul kept") << QByteArray("a\0b", 3) << (u"a"_s + QChar(0) + u"b"_s);
    QTest::newRow("chinese") << QByteArray("\xD6\xD0\xCE\xC4") << u"中文"_s;
    QTest::newRow("full-width space") << QByteArray("\xA1\xA1") << u"\u3000"_s;
    QTest::newRow("euro") << QByteArray("\x80") << u"€"_s;
    QTest::newRow("invalid byte") << QByteArray::fromHex("61FF62") << (u"a"_s + bad + u"b"_s);
    QTest::newRow("truncated at end") << QByteArray("a\xD6") << (u"a"_s + bad);
    QTest::newRow("bad trail byte resyncs") << QByteArray("\x81 x") << (bad + u" x"_s);
    QTest::newRow("user-defined area") << QByteArray::fromHex("AAA17A") << (bad + bad + u"z"_s);
}

void TestGbkCodec::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(GbkCodec::decode(bytes), text);
}

void TestGbkCodec::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("title") << u"车辆购置税纳税申报表"_s;
    QTest::newRow("payload") << u"\b440301198001011234\n张三\n深圳市福田区\n20070501\r"_s;
    QTest::newRow("punctuation") << u"（）“”：；、。《》【】—…"_s;
    QTest::newRow("full-width letters") << u"ＡＢＣ１２３\u3000ａｂｃ"_s;
    QTest::newRow("traditional and rare") << u"車輛購置稅 囍 龘"_s;
    QTest::newRow("euro and ascii") << u"€100 #1"_s;
}

void TestGbkCodec::roundTrip()
{
    QFETCH(QString, text);
    QVERIFY(GbkCodec::canEncode(text));
    QCOMPARE(GbkCodec::decode(GbkCodec::encode(text)), text);
}

void TestGbkCodec::byteCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("ascii") << u"LSVAA4180E2123456"_s << 17;
    QTest::newRow("chinese counts two") << u"纳税人申报表生成程序"_s << 20;
    QTest::newRow("mixed") << u"粤B12345"_s << 8;
    QTest::newRow("euro counts one") << u"€"_s << 1;
    QTest::newRow("unencodable counts one") << fromUcs4(U'\U0001F600') << 1;
}

void TestGbkCodec::byteCount()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QCOMPARE(GbkCodec::byteCount(text), count);
}

void TestGbkCodec::unencodableIsReplacedNotDropped()
{
    // A long text with a character GBK lacks in the middle keeps its length and
    // everything after the gap.
    const QString head(5000, u'中');
    const QString tail = u"尾"_s;
    QString missing;
    const QByteArray bytes = GbkCodec::encode(head + u"한"_s + tail, &missing);
    QCOMPARE(missing, u"한"_s);
    QCOMPARE(bytes.size(), 5000 * 2 + 1 + 2);
    QCOMPARE(GbkCodec::decode(bytes), head + u"?"_s + tail);
}

void TestGbkCodec::concurrentUse()
{
    const QString text = u"车辆购置税 ABC \u3000€"_s + fromUcs4(U'\U0001F600');
    const QByteArray expected = GbkCodec::encode(text);
    const QString decoded = GbkCodec::decode(expected);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                QString missing;
                if (GbkCodec::encode(text, &missing) != expected || missing.size() != 2 ||
                    GbkCodec::decode(expected) != decoded)
                    ++failures;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    QCOMPARE(failures.load(), 0);
}

QTEST_GUILESS_MAIN(TestGbkCodec)
#include "tst_gbkcodec.moc"
