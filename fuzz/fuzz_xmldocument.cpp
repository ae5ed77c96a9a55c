// Element lookups and the validity check over any document text.
#include "common/CommonClass.h"
#include "fuzz/FuzzInput.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {

bool isBlank(const QString& text)
{
    for (const QChar c : text) {
        if (c != u' ')
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // No window search: the fuzzer never touches the desktop.
    static const CommonClass common{std::shared_ptr<TopLevelWindows>()};
    static const QStringList exportBlanks = {u"zclxdm"_s, u"hydm"_s, u"cmbCarType"_s,
                                             u"scqymc"_s, u"zypz"_s, u"fkfs"_s};

    FuzzInput input(data, size);
    const qint16 startIndex = input.int16();
    const QString ownName = input.part();
    const QString doc = input.text();

    QStringList names = common.FieldNames().toStringList();
    names.append(ownName);

    bool allExported = true;
    for (const QString& name : std::as_const(names)) {
        const std::optional<QString> value = common.GetXMLFieldValue(name, doc, startIndex);
        const std::optional<QString> exported = common.ExportInXMLFieldValue(name, doc, startIndex);
        if (isBlank(doc)) {
            FUZZ_CHECK(!value && !exported);
            continue;
        }
        if (exportBlanks.contains(name))
            FUZZ_CHECK(exported && exported->isEmpty());
        else
            FUZZ_CHECK(value == exported);
        if (value && startIndex >= 1 && startIndex <= doc.size()) {
            // The value stands between its own tags and is never empty.
            FUZZ_CHECK(!value->isEmpty());
            FUZZ_CHECK(doc.contains(u"<"_s + name + u">"_s + *value + u"</"_s + name + u">"_s));
        } else if (value) {
            FUZZ_CHECK(value->isEmpty());
        }
    }

    for (const QString& name : common.FieldNames())
        allExported = allExported && common.ExportInXMLFieldValue(name, doc, 1).has_value();
    FUZZ_CHECK(common.CheckXMLDocValidity(doc) == allExported);

    // Encoding reads each field as the lookup does.
    const QString payload = common.XMLEncodeTo2DBarCode(doc);
    if (!doc.contains(u'\n')) {
        const QStringList values = payload.split(u'\n');
        FUZZ_CHECK(values.size() == 29);
        for (int i = 1; i <= 29; ++i) {
            const QString name = common.FieldNames()(i);
            FUZZ_CHECK(values.at(i - 1) == common.GetXMLFieldValue(name, doc, 1).value_or(QString()));
        }
    }
    return 0;
}
