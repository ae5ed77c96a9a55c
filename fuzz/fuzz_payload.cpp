// The payload decoder and the value lookups over any text: a stored row, a
// scanned symbol or a hand-edited file.
#include "common/CommonClass.h"
#include "fuzz/FuzzInput.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const CommonClass common{std::shared_ptr<TopLevelWindows>()};

    FuzzInput input(data, size);
    const qint16 index = input.int16();
    const qint16 ifParameter = input.int16();
    const QString payload = input.text();
    const QStringList pieces = payload.isEmpty() ? QStringList() : payload.split(u'\n');

    const QString value = common.GetValueByEncode(index, payload);
    if (index >= 1 && index <= pieces.size())
        FUZZ_CHECK(value == pieces.at(index - 1));
    else
        FUZZ_CHECK(value.isEmpty());
    FUZZ_CHECK(common.FindVehicleOwner(payload) == common.GetValueByEncode(4, payload));

    for (const qint16 form : {qint16(0), qint16(1), ifParameter}) {
        const QString doc = common.Decode2DBarCodeToXMLDoc(payload, form);
        if (pieces.size() != 29) {
            FUZZ_CHECK(doc.isEmpty());
            continue;
        }
        FUZZ_CHECK(doc.startsWith(CommonClass::xmlHeader()));
        FUZZ_CHECK(doc.endsWith(CommonClass::xmlFooter()));
        if (payload.contains(u'<'))
            continue;
        // Without markup in the values the document gives the payload back,
        // less what the chosen form leaves out.
        QStringList expected = pieces;
        expected[21].clear(); // xcrs
        expected[22].clear(); // sbslswjgDm
        if (form == 0) {
            for (const int position : {12, 16, 20, 21, 26, 28})
                expected[position - 1].clear();
            expected[18] = u"0.17"_s;
        }
        FUZZ_CHECK(common.XMLEncodeTo2DBarCode(doc) == expected.join(u'\n'));
    }
    return 0;
}
