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

// How a value of the backup line becomes a declaration value.
enum class Reading
{
    AsIs,
    ZeroWhenEmpty, // "0" for a value that holds nothing
    Date,          // written yyyyMMdd; refused when it is no date
    Rate,          // a fraction written as a percent; refused when it is no number
    Amount         // as it stands, but refused when it is no number
};

// The values of a backup line the declaration takes: where the invoice
// software writes each (counted from 1, as split), and the field it fills.
struct BackupColumn
{
    int number;
    const char16_t* field;
    Reading reading;
};

// In the order they are checked: a line with several faulty values is
// reported by its date first, then its rate, then its amount.
constexpr BackupColumn BackupColumns[] = {
    {1, u"kprq", Reading::Date},           // issue date
    {5, u"zzssl", Reading::Rate},          // VAT rate; empty means 17 %
    {7, u"jshj", Reading::Amount},         // amount including tax
    {2, u"fpdm", Reading::AsIs},           // invoice code
    {3, u"fphm", Reading::AsIs},           // invoice number
    {10, u"dz", Reading::AsIs},            // seller's address
    {11, u"dh", Reading::AsIs},            // seller's telephone
    {12, u"khyh", Reading::AsIs},          // bank
    {13, u"zh", Reading::AsIs},            // bank account
    {14, u"cpxh", Reading::AsIs},          // make and model
    {15, u"cmbCarType", Reading::AsIs},    // vehicle category
    {20, u"fdjhm", Reading::AsIs},         // engine number
    {21, u"cjhm", Reading::AsIs},          // VIN
    {23, u"dw", Reading::ZeroWhenEmpty},   // tonnage
    {24, u"xcrs", Reading::AsIs},          // seats
    {26, u"sbslswjgDm", Reading::AsIs},    // tax office of the declaration
    {28, u"sfzhm", Reading::AsIs},         // buyer's identity document number
    {29, u"nsrsbh", Reading::AsIs},        // seller's taxpayer number
    {30, u"ghdw", Reading::AsIs},          // buyer
};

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
    BackupRecord r;
    r.lineNumber = lineNumber;
    // What the file does not hold is a single blank; the dealer's codes come
    // from the dealer's row, and the payment method stays empty.
    r.places = QStringList(DeclarationFields::FieldCount, u" "_s);
    for (const QString& field : {u"zgswjgDm"_s, u"hydm"_s, u"zclxdm"_s, u"fkfs"_s})
        r.setValue(field, QString());

    for (const BackupColumn& c : BackupColumns) {
        // A value that holds nothing stands as a single blank.
        QString value = raw.value(c.number - 1).trimmed();
        if (value.isEmpty())
            value = u" "_s;
        const QString field = QString::fromUtf16(c.field);
        switch (c.reading) {
        case Reading::AsIs:
            r.setValue(field, value);
            break;
        case Reading::ZeroWhenEmpty:
            r.setValue(field, value.trimmed().isEmpty() ? u"0"_s : value);
            break;
        case Reading::Date: {
            const QString date = JetDialect::normalizeDate(value.trimmed());
            if (date.isEmpty()) {
                *problem = badValueText(lineNumber, u"开票日期"_s, value.trimmed(), u"不是日期"_s);
                return std::nullopt;
            }
            const QDate issued = QDate::fromString(date.left(10), u"yyyy-MM-dd"_s);
            r.setValue(field, issued.toString(u"yyyyMMdd"_s));
            r.issueDate = issued.toString(u"yyyy-MM-dd"_s);
            break;
        }
        case Reading::Rate: {
            const std::optional<QString> rate = percentText(value);
            if (!rate) {
                *problem = badValueText(lineNumber, u"税率"_s, value.trimmed(), u"不是数字"_s);
                return std::nullopt;
            }
            r.setValue(field, *rate);
            r.rateText = *rate;
            break;
        }
        case Reading::Amount: {
            const QString amount = value.trimmed();
            const std::optional<QString> amountText = amount.isEmpty() ? u"0"_s : numberText(amount);
            if (!amountText) {
                *problem = badValueText(lineNumber, u"价税合计"_s, amount, u"不是数字"_s);
                return std::nullopt;
            }
            r.setValue(field, value);
            r.amountText = *amountText;
            break;
        }
        }
    }
    return r;
}

BackupFile::Status BackupFile::read(const QString& path)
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

    // Every line split, then the format test on the last one.
    for (const QString& line : std::as_const(m_lines)) {
        std::optional<QStringList> values = splitLine(line);
        if (!values)
            return Status::LineTooLong;
        m_rawValues.append(*values);
    }
    if (m_rawValues.isEmpty() || m_rawValues.last().size() < MinValues)
        return Status::BadFormat;
    m_formatValid = true;

    // Every line mapped before anything is stored.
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
