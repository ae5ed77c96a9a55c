#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Carves a fuzzer's bytes into the arguments of one call: small integers from
// the front, then the rest as text. Text comes either as UTF-8 (what a file or
// the clerk gives) or as raw UTF-16 units, so lone surrogates and NULs reach
// the code as they could from a scanner or another program.
class FuzzInput
{
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool atEnd() const { return m_pos >= m_size; }

    uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }

    qint16 int16()
    {
        const uint8_t lo = byte();
        const uint8_t hi = byte();
        return qint16(uint16_t(lo | (hi << 8)));
    }

    QByteArray rest()
    {
        const QByteArray out(reinterpret_cast<const char*>(m_data + m_pos), qsizetype(m_size - m_pos));
        m_pos = m_size;
        return out;
    }

    // The rest as text; the first byte chooses UTF-8 or raw UTF-16.
    QString text()
    {
        const bool utf16 = byte() & 1;
        const QByteArray bytes = rest();
        if (!utf16)
            return QString::fromUtf8(bytes);
        return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
    }

    // A text up to the next byte 0xFF, for inputs that carry two texts.
    QString part()
    {
        const size_t start = m_pos;
        while (m_pos < m_size && m_data[m_pos] != 0xFF)
            ++m_pos;
        const QByteArray bytes(reinterpret_cast<const char*>(m_data + start), qsizetype(m_pos - start));
        if (m_pos < m_size)
            ++m_pos;
        return QString::fromUtf8(bytes);
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// A broken promise of the code under test: report it and stop, so libFuzzer
// keeps the input as a crash.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);               \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)
