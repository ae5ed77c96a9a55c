/*
 * Supplies one shared table of named hostile strings for data-driven tests. cases() builds the
 * list on its first call through a function-local static, and every later call returns a reference
 * to that same list. Rows can therefore be held by reference for the whole run. repeated() builds
 * the ten-thousand-character entries, and a lambda run in place builds the entry holding every C0
 * control.
 */
#pragma once

#include <QList>
#include <QString>

// Texts that have broken programs of this kind elsewhere: SQL and LIKE
// metacharacters, quoting, NUL and control characters, very long texts, text
// GBK cannot hold, broken UTF-16, bidirectional marks. Each is a row of the
// tests that send outside input to the stores.
namespace HostileText {

// One test row: a label for the row and the text sent to the store.
struct Case
{
    // Points to a string literal, so it lives as long as the program and can be handed to
    // QTest::newRow as it is.
    const char* name;
    QString text;
};

// Concatenates unit times times; with times at zero the loop never runs and the result is empty.
inline QString repeated(const QString& unit, int times)
{
    QString out;
    // Reserving up front avoids repeated regrowth: "甲" repeated 10000 times needs exactly 10000
    // UTF-16 units.
    out.reserve(unit.size() * times);
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

inline const QList<Case>& cases()
{
    // C++ initialises a function-local static once, even if several threads call at once, so the
    // list is built only on first use.
    static const QList<Case> list = {
        {"single quote", QStringLiteral("O'Brien汽车")},
        {"two single quotes", QStringLiteral("''")},
        {"double quote", QStringLiteral("\"甲\"公司")},
        {"drop table", QStringLiteral("'; DROP TABLE Enterprise; --")},
        {"drop taxvalues", QStringLiteral("x'); DROP TABLE TaxValues; --")},
        {"or 1=1", QStringLiteral("1 or 1=1")},
        {"quoted or 1=1", QStringLiteral("' or '1'='1")},
        {"union select", QStringLiteral("' UNION SELECT sql FROM sqlite_master --")},
        {"line comment", QStringLiteral("甲公司 -- 注释")},
        {"block comment", QStringLiteral("/* 甲 */ 公司")},
        {"semicolon", QStringLiteral("a; b; c")},
        {"percent", QStringLiteral("100%")},
        {"lone percent", QStringLiteral("%")},
        {"underscore", QStringLiteral("a_b")},
        {"lone underscore", QStringLiteral("_")},
        {"like escape", QStringLiteral("\\%\\_")},
        {"backslash", QStringLiteral("C:\\Data\\BizData.dbf")},
        {"trailing backslash", QStringLiteral("甲\\")},
        {"jet date", QStringLiteral("#2007-05-01#")},
        {"brackets", QStringLiteral("[Name]")},
        {"pipe and amp", QStringLiteral("a|b&c")},
        {"nul inside", QStringLiteral("甲") + QChar(0) + QStringLiteral("乙")},
        {"nul first", QChar(0) + QStringLiteral("LSVAU033612345678")},
        {"nul last", QStringLiteral("LSVAU033612345678") + QChar(0)},
        {"every C0 control",
         [] {
             // Builds the 32 code units 0x00 to 0x1F, NUL first, as one string.
             QString all;
             for (char16_t c = 0; c < 0x20; ++c)
                 all += QChar(c);
             return all;
         }()},
        {"unit separator", QStringLiteral("甲\x1f乙")},
        {"vertical tab and form feed", QStringLiteral("a\x0b\x0c b")},
        {"barcode framing", QStringLiteral("\b甲\r")},
        {"control characters", QStringLiteral("a\x01\x02\x1b[31mb\x7f")},
        {"tab", QStringLiteral("a\tb")},
        {"line feed", QStringLiteral("a\nb")},
        {"carriage return", QStringLiteral("a\rb")},
        {"backspace", QStringLiteral("\ba\b")},
        {"ten thousand characters", repeated(QStringLiteral("甲"), 10000)},
        {"ten thousand quotes", repeated(QStringLiteral("'"), 10000)},
        {"outside gbk", QStringLiteral("Ǆ😀𠀋")},
        {"lone high surrogate", QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b")},
        {"lone low surrogate", QStringLiteral("a") + QChar(0xDC00)},
        {"lone high surrogate last", QStringLiteral("甲") + QChar(0xDBFF)},
        {"surrogates reversed", QString(QChar(0xDC00)) + QChar(0xD800)},
        {"right-to-left mark", QStringLiteral("\u202Eabc\u200F")},
        {"zero width", QStringLiteral("a\u200Bb\uFEFF")},
        {"markup", QStringLiteral("<ghdw>x</ghdw>&amp;")},
        {"format specifiers", QStringLiteral("%1 %s %n %d")},
        {"only blanks", QStringLiteral("   ")},
        {"full-width quote", QStringLiteral("＇；－－")},
    };
    // The reference stays valid for the rest of the program, since it refers to the static list.
    return list;
}

} // namespace HostileText
