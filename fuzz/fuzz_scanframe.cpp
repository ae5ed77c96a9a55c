// What a scanner hands over: GBK bytes of a framed payload. The scan's own
// check reads the bytes; the bytes are decoded as the scan does it, and the
// class's framing test runs on the text.
#include "common/CommonClass.h"
#include "fuzz/FuzzInput.h"
#include "platform/GbkCodec.h"
#include "print/SymbolScanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const CommonClass common{std::shared_ptr<TopLevelWindows>()};

    FuzzInput input(data, size);
    const bool raw = input.byte() & 1;
    const QByteArray bytes = input.rest();
    QStringList values;
    if (SymbolScanner::declarationValues(bytes, &values)) {
        FUZZ_CHECK(values.size() == 29);
        FUZZ_CHECK(bytes.startsWith('\b') && bytes.endsWith('\r'));
        for (const QString& value : std::as_const(values))
            FUZZ_CHECK(!value.contains(u'\n'));
    } else {
        FUZZ_CHECK(values.isEmpty());
    }

    const QString text = raw ? QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2)
                             : GbkCodec::decode(bytes);

    if (!raw && !text.contains(QChar::ReplacementCharacter)) {
        // Bytes that are all GBK come back unchanged.
        FUZZ_CHECK(GbkCodec::encode(text) == bytes);
    }
    QString unencodable;
    const QByteArray encoded = GbkCodec::encode(text, &unencodable);
    FUZZ_CHECK(GbkCodec::byteCount(text) == encoded.size());
    FUZZ_CHECK(GbkCodec::canEncode(text) == unencodable.isEmpty());

    const bool framed = common.Check2DEncodeValidity(text);
    const qsizetype n = text.size();
    const bool expected = n > 0 && text.split(u'\n').size() == 24 && text.at(0) == u'\b' &&
                          text.at(n >= 2 ? n - 2 : 0) == u'\r';
    FUZZ_CHECK(framed == expected);
    return 0;
}
