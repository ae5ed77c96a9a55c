#include "import/ImportSummary.h"

#include "import/BackupFile.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {
// Seller numbers named in the count line of unknown dealers.
constexpr int MaxSellersNamed = 5;
} // namespace

void ImportSummary::passOver(const PassedOver& line)
{
    passOver(QList<PassedOver>{line}, 1);
}

void ImportSummary::passOver(const QList<PassedOver>& named, int count)
{
    m_passedOverCount += count;
    m_passedOver += named;
    std::stable_sort(m_passedOver.begin(), m_passedOver.end(),
                     [](const PassedOver& a, const PassedOver& b) { return a.line < b.line; });
    if (m_passedOver.size() > MaxNamed)
        m_passedOver.resize(MaxNamed);
}

void ImportSummary::addUnknownSeller(const QString& number)
{
    if (m_unknownSellers.size() < MaxSellersNamed + 1 && !m_unknownSellers.contains(number))
        m_unknownSellers.append(number);
}

bool ImportSummary::isComplete() const
{
    return m_passedOverCount == 0 && unknownDealer == 0 && failed == 0 && !stopped && incompleteLine == 0;
}

QString ImportSummary::countText(int stored)
{
    return u"本次共导入 "_s + QString::number(stored) + u" 条数据!!"_s;
}

QString ImportSummary::reminderText()
{
    return u"由于开票系统中的数据和本系统中的数据有差异,导入后请将数据完善后点击修改按钮!!!"_s;
}

QString ImportSummary::namedText(const PassedOver& line)
{
    QString where;
    if (line.line > 0)
        where = u"第 %1 行"_s.arg(line.line);
    if (!line.invoiceNumber.isEmpty())
        where += (where.isEmpty() ? u"发票号码 "_s : u"(发票号码 "_s) + line.invoiceNumber +
                 (line.line > 0 ? u")"_s : QString());
    return where.isEmpty() ? line.reason : where + u":"_s + line.reason;
}

QStringList ImportSummary::countLines() const
{
    return lines(false);
}

QStringList ImportSummary::lines(bool named) const
{
    QStringList out{countText(stored)};
    if (alreadyStored > 0)
        out.append(u"已经导入过的 %1 条数据没有重复导入!!"_s.arg(alreadyStored));
    if (unknownDealer > 0) {
        QStringList sellers = m_unknownSellers.mid(0, MaxSellersNamed);
        for (QString& s : sellers) {
            if (s.isEmpty())
                s = u"(空)"_s;
        }
        QString numbers = sellers.join(u"、"_s);
        if (m_unknownSellers.size() > MaxSellersNamed)
            numbers += u"等"_s;
        out.append(u"有 %1 行发票的销售方(纳税人识别号 %2)不在企业信息中,没有导入,"
                   "请先在企业信息中添加该企业再重新导入!!"_s.arg(QString::number(unknownDealer), numbers));
    }
    if (m_passedOverCount > 0) {
        QString line = u"有 %1 行数据有误,没有导入!!"_s.arg(m_passedOverCount);
        if (named)
            line += u"\r\n"_s + namedLines().join(u"\r\n"_s);
        out.append(line);
    }
    if (failed > 0)
        out.append(u"有 %1 条数据没有保存成功!!"_s.arg(failed));
    if (stopped) {
        out.append(u"导入被中止,还有 %1 行没有读取,请重新导入此文件(已导入的数据不会重复导入)!!"_s.arg(
            linesNotRead));
    }
    if (incompleteLine > 0)
        out.append(BackupFile::incompleteLineText(incompleteLine));
    return out;
}

QStringList ImportSummary::namedLines() const
{
    QStringList out;
    for (const PassedOver& p : m_passedOver)
        out.append(namedText(p));
    if (m_passedOverCount > m_passedOver.size())
        out.append(u"另有 %1 行…"_s.arg(m_passedOverCount - m_passedOver.size()));
    return out;
}

QString ImportSummary::messageText() const
{
    const QStringList counts = lines(true);
    QString text = u"    "_s + counts.first() + u"\r\n\r\n"_s + reminderText();
    for (qsizetype i = 1; i < counts.size(); ++i)
        text += u"\r\n\r\n"_s + counts.at(i);
    return text;
}
