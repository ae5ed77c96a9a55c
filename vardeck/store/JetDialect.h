#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// Callers write their statements in the Access (Jet) SQL dialect; this is the
// one place that turns them into SQLite's.
//   Select Top N ...       ->  Select ... LIMIT N   (also inside parentheses)
//   #5/1/2007#, #2007-05-01#  ->  '2007-05-01'     (dates are stored as ISO text)
//   LIKE '%x%'             unchanged: both engines use % and _ and ignore ASCII case
// Text inside quotes, brackets and comments is never touched.
//
// For a PostgreSQL server, whose tables are made with unquoted names (kept
// in lower case), toPostgres also gives
//   #5/1/2007#             ->  DATE '2007-05-01' (TIMESTAMP with a time)
//   [Name], "Name"         ->  "name"          (names match without regard to case)
//   LIKE 'x'               ->  ILIKE 'x' ESCAPE ''  (ignores case; a backslash is
//                                                   an ordinary character, as in Jet)
class JetDialect
{
public:
    static QString toSqlite(const QString& statement);
    static QString toPostgres(const QString& statement);

    // False when the text holds more than one statement. The SQLite driver
    // runs the first and drops the rest without a word.
    static bool isSingleStatement(const QString& statement);

    // A date as a person types it (2007-05-01, 2007/5/1, 20070501,
    // 2007年5月1日) or as Jet writes it (5/1/2007), with an optional time,
    // as stored: "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss". Empty when it is no date.
    static QString normalizeDate(const QString& text);

    // The value of one SQL literal: a number, 'text' with doubled quotes,
    // #date# or NULL. No value for anything else (an expression, two literals).
    static std::optional<QVariant> parseLiteral(const QString& literal);
};
