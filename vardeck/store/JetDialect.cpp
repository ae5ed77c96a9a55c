#include "store/JetDialect.h"

#include <QDate>
#include <QList>
#include <QRegularExpression>
#include <QTime>

using namespace Qt::Literals::StringLiterals;

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Copies a quoted run (quote characters doubled inside) and returns the index after it.
qsizetype copyQuoted(const QString& s, qsizetype i, QChar close, QString& out)
{
    const qsizetype n = s.size();
    out += s[i++];
    while (i < n) {
        out += s[i];
        if (s[i] == close) {
            if (i + 1 < n && s[i + 1] == close && close != u']') {
                out += s[i + 1];
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

qsizetype skipSpace(const QString& s, qsizetype i)
{
    while (i < s.size() && s[i].isSpace())
        ++i;
    return i;
}

QString wordAt(const QString& s, qsizetype i)
{
    qsizetype j = i;
    while (j < s.size() && isWordChar(s[j]))
        ++j;
    return s.mid(i, j - i);
}

struct PendingLimit
{
    int depth;
    QString count;
};

// Puts " LIMIT n" before the trailing blanks and semicolons of a statement.
void appendLimit(QString& out, const QString& count)
{
    qsizetype end = out.size();
    while (end > 0 && (out[end - 1].isSpace() || out[end - 1] == u';'))
        --end;
    out.insert(end, u" LIMIT "_s + count);
}

QString isoDate(int y, int m, int d, const QString& hh, const QString& mm, const QString& ss)
{
    const QDate date(y, m, d);
    if (!date.isValid())
        return {};
    if (hh.isEmpty())
        return date.toString(u"yyyy-MM-dd"_s);
    const QTime time(hh.toInt(), mm.toInt(), ss.isEmpty() ? 0 : ss.toInt());
    if (!time.isValid())
        return {};
    return date.toString(u"yyyy-MM-dd"_s) + u' ' + time.toString(u"HH:mm:ss"_s);
}

enum class Target
{
    Sqlite,
    Postgres
};

QString translate(const QString& s, Target target);

// After LIKE on the server: the pattern literal or placeholder, then
// ESCAPE '' unless the statement gives its own escape.
qsizetype copyLikePattern(const QString& s, qsizetype i, QString& out)
{
    qsizetype j = skipSpace(s, i);
    qsizetype end = j;
    QString pattern;
    if (j < s.size() && s[j] == u'\'') {
        end = copyQuoted(s, j, u'\'', pattern);
    } else if (j < s.size() && s[j] == u'?') {
        pattern = u"?"_s;
        end = j + 1;
    } else {
        return i; // an expression: left as written
    }
    out += s.mid(i, j - i) + pattern;
    const qsizetype k = skipSpace(s, end);
    if (wordAt(s, k).compare(u"escape"_s, Qt::CaseInsensitive) != 0)
        out += u" ESCAPE ''"_s;
    return end;
}

} // namespace

QString JetDialect::toSqlite(const QString& s)
{
    return translate(s, Target::Sqlite);
}

QString JetDialect::toPostgres(const QString& s)
{
    return translate(s, Target::Postgres);
}

namespace {

QString translate(const QString& s, Target target)
{
    const bool server = target == Target::Postgres;
    QString out;
    out.reserve(s.size() + 16);
    QList<PendingLimit> pending;
    int depth = 0;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == u'\'') {
            i = copyQuoted(s, i, c, out);
        } else if (server && (c == u'"' || c == u'[')) {
            QString name;
            i = copyQuoted(s, i, c == u'[' ? u']' : u'"', name);
            name = name.mid(1, name.size() - 2);
            if (c == u'"')
                name.replace(u"\"\""_s, u"\""_s);
            out += u'"' + name.toLower().replace(u'"', u"\"\""_s) + u'"';
        } else if (c == u'"') {
            i = copyQuoted(s, i, c, out);
        } else if (c == u'[') {
            i = copyQuoted(s, i, u']', out);
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            const qsizetype end = s.indexOf(u'\n', i);
            const qsizetype stop = end < 0 ? n : end;
            out += s.mid(i, stop - i);
            i = stop;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype end = s.indexOf(u"*/"_s, i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            out += s.mid(i, stop - i);
            i = stop;
        } else if (c == u'#') {
            const qsizetype close = s.indexOf(u'#', i + 1);
            const QString date =
                close > i ? JetDialect::normalizeDate(s.mid(i + 1, close - i - 1)) : QString();
            if (date.isEmpty()) {
                out += c; // not a date: left for the engine to refuse
                ++i;
            } else {
                if (server)
                    out += date.size() > 10 ? u"TIMESTAMP "_s : u"DATE "_s;
                out += u'\'' + date + u'\'';
                i = close + 1;
            }
        } else if (c == u'(') {
            ++depth;
            out += c;
            ++i;
        } else if (c == u')') {
            if (!pending.isEmpty() && pending.last().depth == depth)
                out += u" LIMIT "_s + pending.takeLast().count;
            --depth;
            out += c;
            ++i;
        } else if (isWordChar(c) && (i == 0 || !isWordChar(s[i - 1]))) {
            const QString word = wordAt(s, i);
            i += word.size();
            if (server && word.compare(u"like"_s, Qt::CaseInsensitive) == 0) {
                out += u"ILIKE"_s;
                i = copyLikePattern(s, i, out);
                continue;
            }
            out += word;
            if (word.compare(u"select"_s, Qt::CaseInsensitive) != 0)
                continue;
            // SELECT [DISTINCT|ALL] TOP n
            qsizetype j = skipSpace(s, i);
            QString quantifier = wordAt(s, j);
            if (quantifier.compare(u"distinct"_s, Qt::CaseInsensitive) == 0 ||
                quantifier.compare(u"all"_s, Qt::CaseInsensitive) == 0) {
                out += s.mid(i, j + quantifier.size() - i);
                i = j + quantifier.size();
                j = skipSpace(s, i);
            }
            if (j == i || wordAt(s, j).compare(u"top"_s, Qt::CaseInsensitive) != 0)
                continue;
            const qsizetype k = skipSpace(s, j + 3);
            const QString count = wordAt(s, k);
            static const QRegularExpression digits(u"^\\d+$"_s);
            if (k == j + 3 || !digits.match(count).hasMatch())
                continue;
            pending.append({depth, count});
            i = k + count.size(); // the blank after n stays and separates the select list
        } else {
            out += c;
            ++i;
        }
    }
    while (!pending.isEmpty()) {
        // Only a Top at the outer level is still open here; an unbalanced
        // statement is the engine's to refuse.
        appendLimit(out, pending.takeLast().count);
    }
    return out;
}

} // namespace

bool JetDialect::isSingleStatement(const QString& s)
{
    const qsizetype n = s.size();
    QString ignored;
    bool ended = false;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace() || c == u';') {
            ended = ended || c == u';';
            ++i;
            continue;
        }
        if (ended)
            return false;
        if (c == u'\'' || c == u'"') {
            i = copyQuoted(s, i, c, ignored);
        } else if (c == u'[') {
            i = copyQuoted(s, i, u']', ignored);
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            const qsizetype end = s.indexOf(u'\n', i);
            i = end < 0 ? n : end;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype end = s.indexOf(u"*/"_s, i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            ++i;
        }
    }
    return true;
}

QString JetDialect::normalizeDate(const QString& text)
{
    static const QString time = u"(?:[ T]+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?"_s;
    static const QRegularExpression ymd(u"^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})"_s + time + u'$');
    static const QRegularExpression compact(u"^(\\d{4})(\\d{2})(\\d{2})$"_s);
    static const QRegularExpression chinese(u"^(\\d{4})年(\\d{1,2})月(\\d{1,2})日"_s + time + u'$');
    static const QRegularExpression us(u"^(\\d{1,2})/(\\d{1,2})/(\\d{4})"_s + time + u'$');

    const QString t = text.trimmed();
    for (const QRegularExpression* re : {&ymd, &compact, &chinese}) {
        const QRegularExpressionMatch m = re->match(t);
        if (m.hasMatch())
            return isoDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4),
                           m.captured(5), m.captured(6));
    }
    const QRegularExpressionMatch m = us.match(t);
    if (m.hasMatch())
        return isoDate(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt(), m.captured(4),
                       m.captured(5), m.captured(6));
    return {};
}

std::optional<QVariant> JetDialect::parseLiteral(const QString& literal)
{
    const QString t = literal.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (t.compare(u"null"_s, Qt::CaseInsensitive) == 0)
        return QVariant();
    static const QRegularExpression integer(u"^[+-]?\\d+$"_s);
    static const QRegularExpression real(u"^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"_s);
    if (integer.match(t).hasMatch()) {
        bool ok = false;
        const qint64 v = t.toLongLong(&ok);
        if (ok)
            return QVariant(v);
    }
    if (real.match(t).hasMatch())
        return QVariant(t.toDouble());
    if (t.size() >= 2 && t.front() == u'\'' && t.back() == u'\'') {
        const QString inner = t.mid(1, t.size() - 2);
        // A lone quote inside would end the literal early: that is two literals, not one.
        QString rest = inner;
        rest.replace(u"''"_s, QString());
        if (rest.contains(u'\''))
            return std::nullopt;
        return QVariant(QString(inner).replace(u"''"_s, u"'"_s));
    }
    if (t.size() >= 2 && t.front() == u'#' && t.back() == u'#') {
        const QString date = normalizeDate(t.mid(1, t.size() - 2));
        if (!date.isEmpty())
            return QVariant(date);
    }
    return std::nullopt;
}
