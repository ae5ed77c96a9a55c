#include "platform/GbkCodec.h"

#include <cerrno>
#include <iconv.h>

namespace {

constexpr char kGbk[] = "GBK";
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr char kUtf16[] = "UTF-16LE";
#else
constexpr char kUtf16[] = "UTF-16BE";
#endif

const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);

// An iconv descriptor carries conversion state, so each thread keeps its own
// pair instead of sharing one behind a lock.
class Converters
{
public:
    Converters() : m_toGbk(iconv_open(kGbk, kUtf16)), m_fromGbk(iconv_open(kUtf16, kGbk)) {}
    ~Converters()
    {
        if (m_toGbk != kInvalid)
            iconv_close(m_toGbk);
        if (m_fromGbk != kInvalid)
            iconv_close(m_fromGbk);
    }
    Converters(const Converters&) = delete;
    Converters& operator=(const Converters&) = delete;

    iconv_t toGbk() const { return m_toGbk; }
    iconv_t fromGbk() const { return m_fromGbk; }

private:
    iconv_t m_toGbk;
    iconv_t m_fromGbk;
};

Converters& converters()
{
    thread_local Converters c;
    return c;
}

void note(QString* unencodable, const QString& character)
{
    if (unencodable && !unencodable->contains(character))
        unencodable->append(character);
}

} // namespace

QByteArray GbkCodec::encode(const QString& text, QString* unencodable)
{
    if (unencodable)
        unencodable->clear();
    QByteArray out;
    out.reserve(text.size() * 2);
    const iconv_t cd = converters().toGbk();

    qsizetype pos = 0;
    while (pos < text.size()) {
        if (cd != kInvalid) {
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            char* in = reinterpret_cast<char*>(const_cast<QChar*>(text.constData() + pos));
            size_t inLeft = size_t(text.size() - pos) * sizeof(QChar);
            // GBK never needs more than two bytes per UTF-16 unit.
            QByteArray chunk(qsizetype(inLeft) + 4, Qt::Uninitialized);
            char* dst = chunk.data();
            size_t outLeft = size_t(chunk.size());
            const size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
            out.append(chunk.constData(), dst - chunk.constData());
            pos = text.size() - qsizetype(inLeft / sizeof(QChar));
            if (rc != size_t(-1))
                break;
            if (errno == E2BIG)
                continue;
        } else if (text.at(pos).unicode() < 0x80) {
            // Without the converter only ASCII can be trusted.
            out.append(char(text.at(pos).unicode()));
            ++pos;
            continue;
        }
        if (pos >= text.size())
            break;
        // The character at pos has no GBK form, or is half a surrogate pair.
        const bool pair =
            text.at(pos).isHighSurrogate() && pos + 1 < text.size() && text.at(pos + 1).isLowSurrogate();
        const qsizetype width = pair ? 2 : 1;
        note(unencodable, text.mid(pos, width));
        out.append('?');
        pos += width;
    }
    return out;
}

QString GbkCodec::decode(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    const iconv_t cd = converters().fromGbk();

    qsizetype pos = 0;
    while (pos < bytes.size()) {
        if (cd != kInvalid) {
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            char* in = const_cast<char*>(bytes.constData() + pos);
            size_t inLeft = size_t(bytes.size() - pos);
            // Each byte yields at most one UTF-16 unit.
            QString chunk(qsizetype(inLeft) + 2, Qt::Uninitialized);
            char* dst = reinterpret_cast<char*>(chunk.data());
            size_t outLeft = size_t(chunk.size()) * sizeof(QChar);
            const size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
            const qsizetype units = (dst - reinterpret_cast<char*>(chunk.data())) / qsizetype(sizeof(QChar));
            out.append(QStringView(chunk).left(units));
            pos = bytes.size() - qsizetype(inLeft);
            if (rc != size_t(-1))
                break;
            if (errno == E2BIG)
                continue;
        } else if (uchar(bytes.at(pos)) < 0x80) {
            out.append(QChar(char16_t(uchar(bytes.at(pos)))));
            ++pos;
            continue;
        }
        if (pos >= bytes.size())
            break;
        // An invalid or truncated sequence: replace its first byte and resync.
        out.append(QChar(QChar::ReplacementCharacter));
        ++pos;
    }
    return out;
}

int GbkCodec::byteCount(const QString& text)
{
    return int(encode(text).size());
}

bool GbkCodec::canEncode(const QString& text)
{
    return unencodableCharacters(text).isEmpty();
}

QString GbkCodec::unencodableCharacters(const QString& text)
{
    QString missing;
    encode(text, &missing);
    return missing;
}
