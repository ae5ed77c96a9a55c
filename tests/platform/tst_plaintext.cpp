/*
 * Table-driven tests of three PlainText helpers. trimBlanks strips only plain spaces at the ends.
 * controlCharacterAt returns the index of the first C0 control, optionally passing CR and LF.
 * codePointName and shownCharacters write characters that show nothing as U+XXXX. Each _data slot
 * adds rows whose columns the slot of the same name fetches and compares.
 */
#include "platform/PlainText.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestPlainText : public QObject
{
    Q_OBJECT

private slots:
    void trimBlanks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("blanks around") << u"  张三 "_s << u"张三"_s;
        QTest::newRow("blanks inside stay") << u" a  b "_s << u"a  b"_s;
        QTest::newRow("a tab stays") << u"\tx "_s << u"\tx"_s;
        // Only spaces are trimmed, so the trailing CR LF survives even though it is whitespace.
        QTest::newRow("line breaks stay") << u" x\r\n"_s << u"x\r\n"_s;
        QTest::newRow("ideographic space stays") << u"\u3000x"_s << u"\u3000x"_s;
        QTest::newRow("only blanks") << u"   "_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void trimBlanks()
    {
        QFETCH(QString, text);
        QFETCH(QString, trimmed);
        QCOMPARE(PlainText::trimBlanks(text), trimmed);
    }

    void controlCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("lineBreaksAllowed");
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("name");
        // A row with no control expects -1 and an empty name, which is never looked up.
        QTest::newRow("none") << u"LSVAU033612345678 张三"_s << false << -1 << QString();
        QTest::newRow("NUL first") << QString(QChar(0)) + u"x"_s << false << 0 << u"U+0000"_s;
        QTest::newRow("backspace") << u"ab\bc"_s << false << 2 << u"U+0008"_s;
        QTest::newRow("tab") << u"a\tb"_s << true << 1 << u"U+0009"_s;
        QTest::newRow("unit separator") << u"张\x1f"_s << false << 1 << u"U+001F"_s;
        QTest::newRow("line feed") << u"a\nb"_s << false << 1 << u"U+000A"_s;
        QTest::newRow("line breaks allowed") << u"a\r\nb"_s << true << -1 << QString();
        // Allowed line breaks are stepped over rather than ending the scan, so the vertical tab
        // behind CR LF is found at index 3.
        QTest::newRow("a control behind a line break") << u"a\r\n\x0b"_s << true << 3 << u"U+000B"_s;
        // DEL (0x7F) lies outside 0x00–0x1F, so it is not reported here, though shownCharacters
        // still names it.
        QTest::newRow("DEL is no C0 control") << u"a\x7f"_s << false << -1 << QString();
        QTest::newRow("lone surrogate is no control") << QString(QChar(0xd800)) << false << -1 << QString();
    }

    void controlCharacters()
    {
        QFETCH(QString, text);
        QFETCH(bool, lineBreaksAllowed);
        QFETCH(int, at);
        QFETCH(QString, name);
        QCOMPARE(PlainText::controlCharacterAt(text, lineBreaksAllowed), qsizetype(at));
        // The name is checked only when a position was found, since text.at(-1) would be out of
        // range.
        if (at >= 0)
            QCOMPARE(PlainText::codePointName(text.at(at)), name);
    }

    // Characters that show nothing are named by their code point wherever a
    // message quotes them; those that show something stay as they are.
    void invisibleCharactersAreNamed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("right-to-left override") << u"A\u202EB"_s << u"AU+202EB"_s;
        QTest::newRow("byte order mark") << u"\uFEFF张"_s << u"U+FEFF张"_s;
        QTest::newRow("C1 control") << QString(QChar(0x85)) << u"U+0085"_s;
        QTest::newRow("line separator") << u"a\u2028b\u2029"_s << u"aU+2028bU+2029"_s;
        QTest::newRow("zero-width space and joiner") << u"\u200B\u200D"_s << u"U+200BU+200D"_s;
        QTest::newRow("first isolate") << u"\u2066x\u2069"_s << u"U+2066xU+2069"_s;
        QTest::newRow("bidi embedding") << u"\u202Ax"_s << u"U+202Ax"_s;
        QTest::newRow("DEL") << u"\x7f"_s << u"U+007F"_s;
        QTest::newRow("NUL") << QString(QChar(0)) << u"U+0000"_s;
        // The no-break space is blank but still counts as shown and stays as it is.
        QTest::newRow("visible signs stay") << u"€ № \u00A0 ・"_s << u"€ № \u00A0 ・"_s;
        // Boundary pair: U+009F, the last C1 control, is named, while U+00A1 right after the C1
        // block stays.
        QTest::newRow("the last C1 and the first Latin-1 letter") << u"\u009F\u00A1"_s << u"U+009F\u00A1"_s;
        QTest::newRow("Chinese") << u"南方汽车"_s << u"南方汽车"_s;
    }

    void invisibleCharactersAreNamed()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(PlainText::shownCharacters(text), shown);
    }
};

QTEST_APPLESS_MAIN(TestPlainText)
#include "tst_plaintext.moc"
