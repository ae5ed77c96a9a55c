#include "BackupFile.h"

#include "DeclarationFields.h"
#include "GbkCodec.h"
#include "JetDialect.h"
#include "PlainText.h"

#include <QDate>
#include <QFile>
#include <QLocale>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int RawValueCount = BackupFile::MaxValues + 1;

// CR LF ends a line; a lone CR or LF is taken as a line end too.
QStringList splitIntoLines(const QString& text)
{
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(current);
            current.clear();
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

std::optional<double> readNumber(const QString& text)
{
    bool ok = false;
    // The C locale also takes thousands separators: "150,000.00".
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString badValueText(int line, const QString& what, const QString& value, const QString& expected)
{
    return u"您导入的文件第 %1 行的%2“%3”%4,本次没有导入任何数据!!"_s.arg(QString::number(line), what, value,
                                                                          expected);
}

} // namespace

QString BackupFile::formatErrorText()
{
    return u"您导入的文件格式不正确,或者机动车销售统一发票开票软件V2.0以下版本(包含V2.0)备份的数据!!!"_s;
}

QString BackupFile::lineTooLongText()
{
    return u"如果您用的是机动车销售统一发票开票软件V2.0以下版本(包含V2.0)备份的数据,\r\n\r\n"
           "请您先将这些数据先恢复到V2.1版本的机动车销售统一发票开票软件再将其备份使用!!"_s;
}

std::optional<QStringList> BackupFile::splitLine(const QString& line)
{
    QStringList values;
    qsizetype from = 0;
    for (qsizetype i = 0; i < line.size() && values.size() < MaxValues; ++i) {
        if (line.at(i) != u'\t')
            continue;
        if (i + 1 > MaxSeparatorPosition)
            return std::nullopt;
        const QString value = PlainText::trimBlanks(line.mid(from, i - from));
        from = i + 1;
        // Values 1 to 26 stand where they are; from the 27th on only values
        // with something in them count.
        if (values.size() < 26 || !value.isEmpty())
            values.append(value);
    }
    values.append(PlainText::trimBlanks(line.mid(from)));
    return values;
}

std::optional<QString> BackupFile::percentText(const QString& value)
{
    const QString t = value.trimmed();
    if (t.isEmpty())
        return u"17%"_s;
    const std::optional<double> rate = readNumber(t);
    if (!rate)
        return std::nullopt;
    // Two decimals first, as the invoice software shows the rate.
    const double twoDecimals = QString::number(*rate, 'f', 2).toDouble();
    return QString::number(twoDecimals * 100.0, 'g', 15) + u'%';
}

std::optional<QString> BackupFile::numberText(const QString& value)
{
    const std::optional<double> number = readNumber(value.trimmed());
    if (!number)
        return std::nullopt;
    return QString::number(*number, 'g', 15);
}

std::optional<BackupRecord> BackupFile::mapValues(const QStringList& raw, int lineNumber, QString* problem)
{
    // Column n: raw value n, a single blank when it holds nothing.
    auto column = [&raw](int n) {
        const QString v = raw.value(n - 1).trimmed();
        return v.isEmpty() ? u" "_s : v;
    };

    BackupRecord r;
    r.lineNumber = lineNumber;
    r.places = QStringList(DeclarationFields::FieldCount);
    auto put = [&r](const QString& field, const QString& value) {
        r.setPlace(DeclarationFields::position(field), value);
    };

    const QString date = JetDialect::normalizeDate(column(1).trimmed());
    if (date.isEmpty()) {
        *problem = badValueText(lineNumber, u"开票日期"_s, column(1).trimmed(), u"不是日期"_s);
        return std::nullopt;
    }
    const QDate issued = QDate::fromString(date.left(10), u"yyyy-MM-dd"_s);
    const std::optional<QString> rate = percentText(column(5));
    if (!rate) {
        *problem = badValueText(lineNumber, u"税率"_s, column(5).trimmed(), u"不是数字"_s);
        return std::nullopt;
    }
    const QString amount = column(7).trimmed();
    const std::optional<QString> amountText = amount.isEmpty() ? u"0"_s : numberText(amount);
    if (!amountText) {
        *problem = badValueText(lineNumber, u"价税合计"_s, amount, u"不是数字"_s);
        return std::nullopt;
    }

    put(u"kprq"_s, issued.toString(u"yyyyMMdd"_s));
    put(u"fpdm"_s, column(2));
    put(u"fphm"_s, column(3));
    put(u"ghdw"_s, column(30));
    put(u"nsrzjzlmc"_s, u" "_s);
    put(u"sfzhm"_s, column(28));
    put(u"nsrdh"_s, u" "_s);
    put(u"nsrdz"_s, u" "_s);
    put(u"nsryb"_s, u" "_s);
    put(u"fdjhm"_s, column(20));
    put(u"cjhm"_s, column(21));
    put(u"jshj"_s, column(7));
    put(u"nsrsbh"_s, column(29));
    put(u"dz"_s, column(10));
    put(u"dh"_s, column(11));
    put(u"khyh"_s, column(12));
    put(u"zh"_s, column(13));
    put(u"zzssl"_s, *rate);
    put(u"cpxh"_s, column(14));
    put(u"dw"_s, column(23).trimmed().isEmpty() ? u"0"_s : column(23));
    put(u"xcrs"_s, column(24));
    put(u"sbslswjgDm"_s, column(26));
    put(u"cmbCarType"_s, column(15));
    put(u"scqymc"_s, u" "_s);
    put(u"zypz"_s, u" "_s);
    put(u"fkfs"_s, QString());

    r.rateText = *rate;
    r.amountText = *amountText;
    const QString p1 = r.place(1);
    r.issueDate = p1.mid(0, 4) + u'-' + p1.mid(4, 2) + u'-' + p1.mid(6, 2);
    return r;
}

BackupFile::Status BackupFile::ReadBackupFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *this = BackupFile();
        return Status::BadFormat;
    }
    return readBytes(file.readAll());
}

BackupFile::Status BackupFile::readBytes(const QByteArray& bytes)
{
    *this = BackupFile();
    // Blank lines hold no invoice; they are passed over.
    const QStringList all = splitIntoLines(GbkCodec::decode(bytes));
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i).trimmed().isEmpty())
            continue;
        m_lines.append(all.at(i));
        m_lineNumbers.append(i + 1);
    }

    // SplitInvoiceLines
    for (const QString& line : std::as_const(m_lines)) {
        std::optional<QStringList> values = splitLine(line);
        if (!values)
            return Status::LineTooLong;
        m_rawValues.append(*values);
    }
    if (m_rawValues.isEmpty() || m_rawValues.last().size() < MinValues)
        return Status::BadFormat;
    m_formatValid = true;

    // MapInvoiceValues, every line before anything is stored.
    for (int i = 0; i < m_rawValues.size(); ++i) {
        QStringList raw = m_rawValues.at(i);
        while (raw.size() < RawValueCount)
            raw.append(QString());
        std::optional<BackupRecord> record = mapValues(raw, m_lineNumbers.at(i), &m_problem);
        if (!record) {
            m_records.clear();
            return Status::BadValue;
        }
        m_records.append(*record);
    }
    return Status::Read;
}
