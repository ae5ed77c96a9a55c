#include "PlainText.h"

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
        QTest::newRow("none") << u"LSVAU033612345678 张三"_s << false << -1 << QString();
        QTest::newRow("NUL first") << QString(QChar(0)) + u"x"_s << false << 0 << u"U+0000"_s;
        QTest::newRow("backspace") << u"ab\bc"_s << false << 2 << u"U+0008"_s;
        QTest::newRow("tab") << u"a\tb"_s << true << 1 << u"U+0009"_s;
        QTest::newRow("unit separator") << u"张\x1f"_s << false << 1 << u"U+001F"_s;
        QTest::newRow("line feed") << u"a\nb"_s << false << 1 << u"U+000A"_s;
        QTest::newRow("line breaks allowed") << u"a\r\nb"_s << true << -1 << QString();
        QTest::newRow("a control behind a line break") << u"a\r\n\x0b"_s << true << 3 << u"U+000B"_s;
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
        if (at >= 0)
            QCOMPARE(PlainText::codePointName(text.at(at)), name);
    }
};

QTEST_APPLESS_MAIN(TestPlainText)
#include "tst_plaintext.moc"
