/*
 * Builds each message of a move onto the server by filling a fixed Chinese template with
 * QString::arg. Every function only formats its arguments and returns one sentence. The last four
 * return the short "where" fragment that a caller passes as `at` to countDiffers or valuesDiffer.
 */
#include "store/MigrationTexts.h"

using namespace Qt::Literals::StringLiterals;

namespace MigrationTexts {

namespace {

// Each id is written in decimal and the ids are joined by the ideographic comma: {3, 17} gives
// "3、17", and an empty list gives an empty string.
QString joinedIds(const QList<qint64>& ids)
{
    QStringList out;
    for (const qint64 id : ids)
        out.append(QString::number(id));
    return out.join(u"、"_s);
}

} // namespace

QString missingFile(const QString& file)
{
    return u"没有找到 %1，没有可迁移的数据。"_s.arg(file);
}

QString readError(const QString& file, const QString& detail)
{
    return u"读取 %1 时出错，没有迁移任何数据：%2"_s.arg(file, detail);
}

QString columnType(const QString& file, const QString& table, const QString& column, const QString& type)
{
    return u"%1 的 %2 表中 %3 列的类型“%4”不能迁移，没有迁移任何数据。"_s.arg(file, table, column, type);
}

QString nul(const QString& table, const QList<qint64>& ids)
{
    // The table name is compared without regard to case, so "enterprise" also picks the dealers'
    // wording and names Selvane as the program to correct it in. Any other table gets the
    // declarations' wording and Vardeck.
    const bool dealers = table.compare(u"Enterprise"_s, Qt::CaseInsensitive) == 0;
    return u"%1 %2 中含有数据库服务器不能保存的空字符(U+0000)，没有迁移任何数据。请先在 %3 中改正后再迁移。"_s
        .arg(dealers ? u"企业信息"_s : u"申报信息"_s, joinedIds(ids), dealers ? u"Selvane"_s : u"Vardeck"_s);
}

QString notUtf8(const QString& what, const QList<qint64>& ids)
{
    return u"%1 %2 中含有不是 UTF-8 的文字，数据库服务器不能保存，没有迁移任何数据。"_s.arg(what,
                                                                                            joinedIds(ids));
}

QString shape(const QString& what, const QList<qint64>& ids, const QString& column)
{
    return u"%1 %2 的 %3 列的值数据库服务器不能照原样保存，没有迁移任何数据。"_s.arg(what, joinedIds(ids),
                                                                                     column);
}

QString keyRange(const QString& file, qint64 last)
{
    // The number goes in through a second arg call because the several-argument overload takes
    // only strings.
    return u"%1 的编号已用到 %2，超出了数据库服务器上的编号范围，没有迁移任何数据。"_s.arg(file).arg(last);
}

QString serverError(const QString& server, const QString& detail)
{
    // simplified() collapses the driver's line breaks and runs of spaces into single spaces, so a
    // server message of several lines reads as one.
    return u"向数据库服务器 %1 迁移时出错，没有迁移任何数据：%2"_s.arg(server, detail.simplified());
}

QString columnsDiffer(const QString& server, const QString& table, const QString& file,
                      const QStringList& notOnServer, const QStringList& notInFile)
{
    // An empty list is shown as the word 无 rather than as nothing between the colon and the
    // semicolon.
    return u"数据库服务器 %1 上的 %2 表与 %3 的不同（服务器上没有的列：%4；本机没有的列：%5），没有迁移任何数据。"_s
        .arg(server, table, file, notOnServer.isEmpty() ? u"无"_s : notOnServer.join(u", "_s),
             notInFile.isEmpty() ? u"无"_s : notInFile.join(u", "_s));
}

QString notEmpty(const QString& server, qint64 dealers, qint64 declarations)
{
    return u"数据库服务器 %1 上已经有数据（企业信息 %2 条，申报信息 %3 条），只能迁移到空的数据库，没有迁移任何数据。"_s
        .arg(server)
        .arg(dealers)
        .arg(declarations);
}

QString countDiffers(const QString& what, qint64 inFile, qint64 onServer, const QString& at)
{
    // `at` is put in full-width parentheses only when it is not empty: "X" gives "（X）", and an
    // empty `at` adds nothing.
    return u"迁移后核对不符：%1本机 %2 条，数据库服务器上 %3 条%4。没有迁移任何数据。"_s.arg(what)
        .arg(inFile)
        .arg(onServer)
        .arg(at.isEmpty() ? QString() : u"（"_s + at + u"）"_s);
}

QString valuesDiffer(const QString& what, const QString& at)
{
    return u"迁移后核对不符：数据库服务器上的%1与本机的不一致%2。没有迁移任何数据。"_s.arg(
        what, at.isEmpty() ? QString() : u"（"_s + at + u"）"_s);
}

// The id comes as text, so the fragment shows the key as the caller wrote it.
QString onlyInFile(const QString& table, const QString& id)
{
    return u"%1 表 ID %2 只在本机"_s.arg(table, id);
}

QString onlyOnServer(const QString& table, const QString& id)
{
    return u"%1 表 ID %2 只在数据库服务器上"_s.arg(table, id);
}

QString keysDiffer(const QString& table, const QString& id, const QString& serverId)
{
    return u"%1 表 ID %2 和 ID %3 对不上"_s.arg(table, id, serverId);
}

QString columnDiffers(const QString& table, const QString& id, const QString& column)
{
    return u"%1 表 ID %2 的 %3 列"_s.arg(table, id, column);
}

} // namespace MigrationTexts
