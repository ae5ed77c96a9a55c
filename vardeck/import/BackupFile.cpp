#include "import/BackupFile.h"

#include "common/DeclarationFields.h"
#include "import/ImportText.h"
#include "platform/GbkCodec.h"
#include "platform/PlainText.h"
#include "platform/RegularFile.h"
#include "store/JetDialect.h"

#include <QBuffer>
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
    {1, u"kprq", Reading::Date},         // issue date
    {5, u"zzssl", Reading::Rate},        // VAT rate; empty means 17 %
    {7, u"jshj", Reading::Amount},       // amount including tax
    {2, u"fpdm", Reading::AsIs},         // invoice code
    {3, u"fphm", Reading::AsIs},         // invoice number
    {10, u"dz", Reading::AsIs},          // seller's address
    {11, u"dh", Reading::AsIs},          // seller's telephone
    {12, u"khyh", Reading::AsIs},        // bank
    {13, u"zh", Reading::AsIs},          // bank account
    {14, u"cpxh", Reading::AsIs},        // make and model
    {15, u"cmbCarType", Reading::AsIs},  // vehicle category
    {20, u"fdjhm", Reading::AsIs},       // engine number
    {21, u"cjhm", Reading::AsIs},        // VIN
    {23, u"dw", Reading::ZeroWhenEmpty}, // tonnage
    {24, u"xcrs", Reading::AsIs},        // seats
    {26, u"sbslswjgDm", Reading::AsIs},  // tax office of the declaration
    {28, u"sfzhm", Reading::AsIs},       // buyer's identity document number
    {29, u"nsrsbh", Reading::AsIs},      // seller's taxpayer number
    {30, u"ghdw", Reading::AsIs},        // buyer
};

// The lines of a device, as bytes, a chunk at a time: the file is never
// held whole. CR LF ends a line; a lone CR or LF is taken as a line end too.
// Both encodings the file may have keep CR, LF and TAB out of their
// multi-byte characters, so the lines and values can be cut in bytes.
class LineReader
{
public:
    explicit LineReader(QIODevice& device) : m_device(device) {}

    struct Line
    {
        QByteArray bytes;
        int number = 0;       // from 1
        bool ended = false;   // a line end followed it
        bool tooLong = false; // longer than MaxLineBytes; bytes holds its start
    };

    // False after the last line, or when the device failed (see failed()).
    bool next(Line* line)
    {
        line->bytes.clear();
        line->ended = false;
        line->tooLong = false;
        bool any = false;
        while (true) {
            if (m_pos >= m_chunk.size()) {
                if (!fill())
                    break;
            }
            any = true;
            if (m_skipLf) {
                m_skipLf = false;
                if (m_chunk.at(m_pos) == '\n') {
                    ++m_pos;
                    continue;
                }
            }
            const char* from = m_chunk.constData() + m_pos;
            const qsizetype left = m_chunk.size() - m_pos;
            qsizetype n = 0;
            while (n < left && from[n] != '\r' && from[n] != '\n')
                ++n;
            if (line->bytes.size() + n <= MaxLineBytes)
                line->bytes.append(from, n);
            else
                line->tooLong = true;
            m_pos += n;
            if (n < left) {
                m_skipLf = m_chunk.at(m_pos) == '\r';
                ++m_pos;
                line->ended = true;
                break;
            }
        }
        if (!any || (!line->ended && line->bytes.isEmpty() && !line->tooLong))
            return false;
        line->number = ++m_number;
        return true;
    }
    bool failed() const { return m_failed; }

    // A line longer than this is no invoice; it is refused, not held.
    static constexpr qsizetype MaxLineBytes = 1024 * 1024;

private:
    bool fill()
    {
        m_chunk = m_device.read(64 * 1024);
        m_pos = 0;
        if (m_chunk.isEmpty()) {
            m_failed = !m_device.atEnd();
            return false;
        }
        return true;
    }

    QIODevice& m_device;
    QByteArray m_chunk;
    qsizetype m_pos = 0;
    int m_number = 0;
    bool m_skipLf = false;
    bool m_failed = false;
};

// Whether bytes are well-formed UTF-8: no stray continuation byte, no
// overlong form, no surrogate, nothing beyond U+10FFFF, no cut-off sequence.
bool isUtf8(const QByteArray& bytes, bool* nonAscii)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        *nonAscii = true;
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (i + length > n)
            return false;
        if (p[i + 1] < low || p[i + 1] > high)
            return false;
        for (int k = 2; k < length; ++k) {
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        }
        i += length;
    }
    return true;
}

// Blank in bytes: what the invoice software never writes as an invoice.
bool isBlank(const QByteArray& bytes)
{
    for (const char c : bytes) {
        if (c != ' ' && c != '\t' && c != '\v' && c != '\f')
            return false;
    }
    return true;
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

// Whether a line's bytes end inside a character: the first bytes of a
// multi-byte character with the rest missing. In UTF-8 when the line reads as
// UTF-8 up to such a start; otherwise in GBK, whose characters are one byte
// below 0x80 and two bytes from a lead byte on.
bool endsMidCharacter(const QByteArray& bytes, bool utf8Possible)
{
    bool nonAscii = false;
    if (utf8Possible) {
        if (isUtf8(bytes, &nonAscii))
            return false;
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
        const qsizetype n = bytes.size();
        // The start of the last character: at most three bytes back.
        for (qsizetype start = n - 1; start >= 0 && start >= n - 3; --start) {
            const unsigned char c = p[start];
            if (c >= 0x80 && c <= 0xBF)
                continue;
            const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 1;
            if (length > n - start && isUtf8(bytes.left(start), &nonAscii))
                return true;
            break;
        }
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n)
        i += p[i] < 0x80 ? 1 : 2;
    return i > n;
}

QString badValueText(const QString& what, const QString& value, const QString& expected)
{
    return what + u"“"_s + value + u"”"_s + expected;
}

} // namespace

QString BackupFile::formatErrorText()
{
    return u"您导入的文件格式不正确,或者机动车销售统一发票开票软件V2.0以下版本(包含V2.0)备份的数据!!!"_s;
}

QString BackupFile::encodingErrorText(int line)
{
    return u"您导入的文件第 %1 行含有无法识别的文字,这个文件不是开票软件备份的文本文件或者已经损坏,"
           "本次没有导入任何数据!!"_s.arg(line);
}

QString BackupFile::incompleteLineText(int line)
{
    return u"文件的最后一行(第 %1 行)不完整,可能文件没有复制完,这一行没有导入!!"_s.arg(line);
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

std::optional<BackupRecord> BackupFile::mapValues(const QStringList& raw, int lineNumber, QString* reason)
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
        QString value = ImportText::clean(raw.value(c.number - 1)).trimmed();
        if (value.isEmpty())
            value = u" "_s;
        const QString field = QString::fromUtf16(c.field);
        // Bounded before it is read: no field holds more.
        if (ImportText::isTooLong(value)) {
            const QString caption = DeclarationFields::field(field)->caption;
            *reason = ImportText::tooLongText(caption.isEmpty() ? u"第 %1 列"_s.arg(c.number) : caption);
            return std::nullopt;
        }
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
                *reason = badValueText(u"开票日期"_s, value.trimmed(), u"不是日期"_s);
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
                *reason = badValueText(u"税率"_s, value.trimmed(), u"不是数字"_s);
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
                *reason = badValueText(u"价税合计"_s, amount, u"不是数字"_s);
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
    *this = BackupFile();
    m_keep = true;
    return scan(path, {});
}

BackupFile::Status BackupFile::readBytes(const QByteArray& bytes)
{
    *this = BackupFile();
    m_keep = true;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return scan(buffer, {});
}

BackupFile::Status BackupFile::scan(const QString& path, const Visitor& visit)
{
    QFile file(path);
    // A pipe would hold the import until something writes to it, and a
    // device is no backup: only a file is read.
    if (!RegularFile::refusal(path).isEmpty() || !file.open(QIODevice::ReadOnly)) {
        const bool keep = m_keep;
        *this = BackupFile();
        m_keep = keep;
        return Status::BadFormat;
    }
    return scan(file, visit);
}

BackupFile::Status BackupFile::scan(QIODevice& device, const Visitor& visit)
{
    const bool keep = m_keep;
    *this = BackupFile();
    m_keep = keep;
    const Status status = scanDevice(device, visit);
    if (status != Status::Read) {
        m_records.clear();
        m_recordCount = 0;
    }
    return status;
}

BackupFile::Status BackupFile::scanDevice(QIODevice& device, const Visitor& visit)
{
    // A pipe or a device cannot be read twice; asking it to seek only earns
    // a warning of Qt's own.
    if (device.isSequential() || !device.seek(0))
        return Status::BadFormat;

    // First pass, over the bytes: the encoding and a last line cut short.
    bool utf8 = true;
    bool nonAscii = false;
    int fullValues = 0; // the most values of a whole line
    LineReader::Line last;
    bool lastValid = true;
    bool lastNonAscii = false;
    {
        LineReader lines(device);
        LineReader::Line line;
        while (lines.next(&line)) {
            // The line before is whole now that another follows it.
            if (last.number > 0) {
                utf8 = utf8 && lastValid;
                nonAscii = nonAscii || lastNonAscii;
                if (!isBlank(last.bytes))
                    fullValues = qMax(fullValues, int(last.bytes.count('\t')) + 1);
            }
            lastNonAscii = false;
            lastValid = isUtf8(line.bytes, &lastNonAscii);
            last = line;
        }
        if (lines.failed())
            return Status::BadFormat;
    }
    m_lastLine = last.number;
    // A last line without its line end may be a copy that stopped early. A
    // single line has no line before it to compare with, so the format's own
    // count and the last character decide as well.
    const int lastLineValues = int(last.bytes.count('\t')) + 1;
    if (last.number > 0 && !last.ended && !isBlank(last.bytes) &&
        (lastLineValues < qMin(fullValues > 0 ? fullValues : FullRecordValues, FullRecordValues) ||
         endsMidCharacter(last.bytes, utf8))) {
        m_incompleteLine = last.number;
    } else if (last.number > 0) {
        utf8 = utf8 && lastValid;
        nonAscii = nonAscii || lastNonAscii;
    }
    m_encoding = utf8 && nonAscii ? Encoding::Utf8 : Encoding::Gbk;

    // Second pass: every line decoded, split and mapped.
    if (!device.seek(0))
        return Status::BadFormat;
    LineReader lines(device);
    LineReader::Line line;
    int lastValues = 0;
    bool stopped = false;
    while (!stopped && lines.next(&line) && line.number != m_incompleteLine) {
        if (line.tooLong)
            return Status::LineTooLong;
        QString text;
        if (m_encoding == Encoding::Utf8) {
            text = QString::fromUtf8(line.bytes);
            if (line.number == 1 && text.startsWith(QChar(0xFEFF)))
                text.remove(0, 1);
        } else {
            text = GbkCodec::decode(line.bytes);
            // GBK has no form of U+FFFD: the decoder put it for bytes it could not read.
            if (text.contains(QChar(QChar::ReplacementCharacter))) {
                m_problem = encodingErrorText(line.number);
                return Status::BadEncoding;
            }
        }
        // Blank lines hold no invoice; they are passed over.
        if (text.trimmed().isEmpty())
            continue;
        std::optional<QStringList> values = splitLine(text);
        if (!values)
            return Status::LineTooLong;
        lastValues = int(values->size());
        if (m_keep) {
            m_lines.append(text);
            m_rawValues.append(*values);
        }
        while (values->size() < RawValueCount)
            values->append(QString());
        QString reason;
        const std::optional<BackupRecord> record = mapValues(*values, line.number, &reason);
        if (!record) {
            // The clerk cannot mend the invoice software's file: the line is
            // named and the others are still read.
            ++m_passedOverCount;
            if (m_passedOver.size() < ImportSummary::MaxNamed) {
                QString number = ImportText::clean(values->at(2)).trimmed();
                if (number.size() > 20)
                    number = number.left(20) + u"…"_s;
                m_passedOver.append({line.number, number, reason});
            }
            continue;
        }
        ++m_recordCount;
        if (m_keep)
            m_records.append(*record);
        if (visit && !visit(*record))
            stopped = true;
    }
    if (lines.failed())
        return Status::BadFormat;
    // The format test: the last line read must hold enough values; a file
    // whose only line was cut short is tested on what it holds.
    if (lastValues == 0 && m_incompleteLine > 0 && m_incompleteLine == 1)
        lastValues = qMin(lastLineValues, FullRecordValues);
    if (lastValues < MinValues && !stopped)
        return Status::BadFormat;
    m_formatValid = true;
    return Status::Read;
}
