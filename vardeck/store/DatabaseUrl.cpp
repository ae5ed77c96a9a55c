#include "store/DatabaseUrl.h"

#include <QSqlDatabase>

using namespace Qt::Literals::StringLiterals;

namespace {

// The value 0 to 15 of one hex digit in either case (so 'B' gives 11), or -1 for any other
// character, which decoded takes as a broken escape.
int hexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - '0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - 'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - 'A' + 10;
    return -1;
}

// %XX sequences as UTF-8 bytes; no value for a broken escape, bytes that are
// not UTF-8, or a NUL, which libpq would cut the value at.
std::optional<QString> decoded(const QString& text)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') {
            // A character below 0x80 is copied as its single byte; any other is encoded as UTF-8,
            // so raw non-ASCII letters and %XX bytes can mix in one text.
            bytes +=
                text[i].unicode() < 0x80 ? QByteArray(1, char(text[i].unicode())) : QString(text[i]).toUtf8();
            continue;
        }
        // An escape needs two more characters: "%41" is whole, but a trailing "%4" is refused.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int hi = hexValue(text[i + 1]);
        const int lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        // For example "%2F" gives 2 × 16 + 15 = 47, the byte of '/'.
        const char byte = char(hi * 16 + lo);
        if (byte == 0)
            return std::nullopt;
        bytes += byte;
        i += 2;
    }
    // fromUtf8 replaces bytes that are not valid UTF-8, so the text no longer encodes back to the
    // same bytes; "%FF" alone is refused this way.
    QString out = QString::fromUtf8(bytes);
    if (out.toUtf8() != bytes)
        return std::nullopt;
    return out;
}

// The only values accepted for sslmode.
const QStringList sslModes{u"disable"_s, u"allow"_s,     u"prefer"_s,
                           u"require"_s, u"verify-ca"_s, u"verify-full"_s};

// Parameters passed on to libpq besides host, port, user and dbname.
const QStringList passedOn{u"sslmode"_s,  u"sslrootcert"_s,      u"sslcert"_s,
                           u"sslkey"_s,   u"sslcrl"_s,           u"connect_timeout"_s,
                           u"passfile"_s, u"application_name"_s, u"target_session_attrs"_s};

bool allDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// The length test refuses long runs of digits before they are converted; "0" and "65536" fail the
// range test.
std::optional<int> portNumber(const QString& s)
{
    if (!allDigits(s) || s.size() > 5)
        return std::nullopt;
    const int port = s.toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

// A control character has no place in a user, host or database name; the
// driver quotes those, but a line break in one is never what was meant.
bool hasControl(const QString& s)
{
    for (const QChar c : s) {
        // Format characters and the Unicode line and paragraph separators count here as well as
        // the C0 and C1 controls.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return true;
    }
    return false;
}

// A parameter goes to libpq as name=value among others separated by blanks;
// a value that holds a blank, a control character, =, a quote or a
// backslash could end itself and begin another parameter (a password, a
// user, another database), and an empty one would take the next as its
// value. Such values are refused, never quoted.
bool plainValue(const QString& s)
{
    if (s.isEmpty() || hasControl(s))
        return false;
    for (const QChar c : s) {
        // The semicolon is refused as well because connectOptions joins the parameters with
        // semicolons.
        if (c.isSpace() || c == u'=' || c == u'\'' || c == u'"' || c == u'\\' || c == u';')
            return false;
    }
    return true;
}

QString oneServerText()
{
    return u"数据库地址只能写一台服务器。"_s;
}

QString serverText()
{
    return u"数据库地址的服务器写法不对。"_s;
}

QString badPortText()
{
    return u"数据库地址的端口不是 1 到 65535 的数。"_s;
}

QString passwordText()
{
    return u"数据库地址里不能写密码；请把密码写在 ~/.pgpass 里（或用环境变量 PGPASSWORD）。"_s;
}

} // namespace

bool DatabaseUrl::isServerUrl(const QString& text)
{
    const QString t = text.trimmed();
    // Only the scheme is tested, so "postgres:x" counts as a server URL even though parse refuses
    // it for lacking "//".
    return t.startsWith(u"postgresql:"_s, Qt::CaseInsensitive) ||
           t.startsWith(u"postgres:"_s, Qt::CaseInsensitive);
}

std::optional<DatabaseUrl> DatabaseUrl::parse(const QString& url, QString* error)
{
    // The lambda writes *error with no null test, so every caller of parse must pass an error
    // string.
    const auto refuse = [error](const QString& why) -> std::optional<DatabaseUrl> {
        *error = why;
        return std::nullopt;
    };
    const QString text = url.trimmed();
    qsizetype start = -1;
    for (const QString& scheme : {u"postgresql://"_s, u"postgres://"_s}) {
        if (text.startsWith(scheme, Qt::CaseInsensitive))
            start = scheme.size();
    }
    if (start < 0)
        return refuse(u"数据库地址应以 postgresql:// 开头。"_s);
    // This test reads the raw text, so a space, semicolon or control character can appear only as
    // %XX; once decoded, such values meet the later checks instead.
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c == u' ' || c == u';')
            return refuse(u"数据库地址里不能有空格、分号或控制字符（需要时请用 %XX 写）。"_s);
    }

    DatabaseUrl result;
    const qsizetype authorityEnd = [&] {
        qsizetype i = start;
        while (i < text.size() && text[i] != u'/' && text[i] != u'?')
            ++i;
        return i;
    }();
    QString authority = text.mid(start, authorityEnd - start);
    // The last @ splits the authority, so in "a@b@db" the user is "a@b".
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0) {
        const QString userInfo = authority.left(at);
        authority = authority.mid(at + 1);
        // Only a raw colon is taken as a password; an escaped %3A decodes into a user name that
        // contains a colon.
        if (userInfo.contains(u':'))
            return refuse(passwordText());
        const std::optional<QString> user = decoded(userInfo);
        if (!user || hasControl(*user))
            return refuse(u"数据库地址的用户名写法不对。"_s);
        result.m_user = *user;
    }
    // A comma would make a list of hosts, which is refused.
    if (authority.contains(u','))
        return refuse(oneServerText());
    QString hostText = authority;
    QString portText;
    // A bracketed host such as "[::1]:5432" gives host "::1" and port "5432"; anything after ']'
    // must be empty or begin with ':'.
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        if (close < 0)
            return refuse(serverText());
        hostText = authority.mid(1, close - 1);
        const QString rest = authority.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':'))
                return refuse(serverText());
            portText = rest.mid(1);
            if (portText.isEmpty())
                return refuse(badPortText());
        }
    } else {
        // The first colon splits an unbracketed host, so a bare IPv6 address leaves a port text
        // that portNumber refuses.
        const qsizetype colon = authority.indexOf(u':');
        if (colon >= 0) {
            hostText = authority.left(colon);
            portText = authority.mid(colon + 1);
            if (portText.isEmpty())
                return refuse(badPortText());
        }
    }
    // The host is decoded, so "%2Fvar%2Frun%2Fpostgresql" becomes the folder
    // "/var/run/postgresql"; an empty host is accepted as it stands.
    const std::optional<QString> host = decoded(hostText);
    if (!host || hasControl(*host))
        return refuse(serverText());
    result.m_host = *host;
    // With no port given, m_port keeps -1.
    if (!portText.isEmpty()) {
        const std::optional<int> port = portNumber(portText);
        if (!port)
            return refuse(badPortText());
        result.m_port = *port;
    }

    QString rest = text.mid(authorityEnd);
    QString query;
    const qsizetype question = rest.indexOf(u'?');
    if (question >= 0) {
        query = rest.mid(question + 1);
        rest = rest.left(question);
    }
    // After the split at '?', rest is either empty or begins with '/'; "/" alone gives an empty
    // database name, and a '/' produced by decoding is refused.
    if (rest.startsWith(u'/')) {
        const std::optional<QString> name = decoded(rest.mid(1));
        if (!name || name->contains(u'/') || hasControl(*name))
            return refuse(u"数据库地址的数据库名写法不对。"_s);
        result.m_databaseName = *name;
    }

    if (!query.isEmpty()) {
        // An empty pair (from "&&") or one with no name ("=x") has eq ≤ 0 and is refused; names
        // are compared exactly as written, without decoding.
        for (const QString& pair : query.split(u'&')) {
            const qsizetype eq = pair.indexOf(u'=');
            if (eq <= 0)
                return refuse(u"数据库地址的参数应写成 名称=值。"_s);
            const QString name = pair.left(eq);
            const std::optional<QString> value = decoded(pair.mid(eq + 1));
            if (!value)
                return refuse(u"数据库地址的参数 %1 写法不对。"_s.arg(name));
            if (name == u"password"_s)
                return refuse(passwordText());
            if (hasControl(*value))
                return refuse(u"数据库地址的参数 %1 里不能有控制字符。"_s.arg(name));
            // These four are assigned after the authority was read, so a query value replaces what
            // the authority gave; a host given here may be a socket folder.
            if (name == u"host"_s) {
                if (value->contains(u','))
                    return refuse(oneServerText());
                result.m_host = *value;
            } else if (name == u"port"_s) {
                const std::optional<int> port = portNumber(*value);
                if (!port)
                    return refuse(badPortText());
                result.m_port = *port;
            } else if (name == u"user"_s) {
                result.m_user = *value;
            } else if (name == u"dbname"_s) {
                result.m_databaseName = *value;
            } else if (passedOn.contains(name)) {
                // A passed-on name that appears twice is appended twice, and connectOptions then
                // emits both in order.
                if (name == u"sslmode"_s && !sslModes.contains(*value))
                    return refuse(u"数据库地址的 sslmode 只能是 %1。"_s.arg(sslModes.join(u", "_s)));
                if (name == u"connect_timeout"_s && !allDigits(*value))
                    return refuse(u"数据库地址的 connect_timeout 应是秒数。"_s);
                if (!plainValue(*value))
                    return refuse(
                        u"数据库地址的参数 %1 的值不能是空的，也不能有空格、控制字符、等号、引号、反斜杠或分号。"_s
                            .arg(name));
                result.m_parameters.append({name, *value});
            } else {
                return refuse(u"数据库地址的参数 %1 不认识。"_s.arg(name));
            }
        }
    }
    return result;
}

QString DatabaseUrl::connectOptions() const
{
    // Only parameters of the allowed names with plain values (parse refused
    // every other), so that each stays one parameter. The driver turns the
    // semicolons into blanks.
    QStringList options;
    for (const auto& [name, value] : m_parameters) {
        if (passedOn.contains(name) && plainValue(value))
            options.append(name + u'=' + value);
    }
    // For example, sslmode=require and connect_timeout=5 give "sslmode=require;connect_timeout=5".
    return options.join(u';');
}

// All five setters run, so a value left on db from an earlier location is replaced, empty values
// included.
void DatabaseUrl::applyTo(QSqlDatabase& db) const
{
    db.setHostName(m_host);
    db.setPort(m_port);
    db.setUserName(m_user);
    db.setDatabaseName(m_databaseName);
    db.setConnectOptions(connectOptions());
}

QString DatabaseUrl::describe() const
{
    // For user "clerk", an empty host, port 5433 and database "vardeck", the result is
    // "clerk@本机:5433/vardeck"; the port is left out while it is -1.
    QString out = m_user.isEmpty() ? QString() : m_user + u'@';
    out += m_host.isEmpty() ? u"本机"_s : m_host;
    if (m_port > 0)
        out += u':' + QString::number(m_port);
    return out + u'/' + m_databaseName;
}
