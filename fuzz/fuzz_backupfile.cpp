// The backup file as the invoice software might leave it: any bytes, in GBK
// or UTF-8, cut short or not, split into lines and values and mapped onto
// declarations, both held whole and read as a stream.
#include "fuzz/FuzzInput.h"
#include "import/BackupFile.h"
#include "platform/PlainText.h"

#include <QBuffer>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {

// Controls and every other character that shows nothing.
bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (PlainText::isInvisible(c.unicode()))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const QByteArray bytes = input.rest();
    BackupFile file;
    const BackupFile::Status status = file.readBytes(bytes);

    const QList<QStringList> raw = file.rawValues();
    for (const QStringList& values : raw) {
        // At most 30 values and the rest as a 31st.
        FUZZ_CHECK(values.size() >= 1 && values.size() <= BackupFile::MaxValues + 1);
        for (const QString& value : values)
            FUZZ_CHECK(!value.contains(u'\n') && !value.contains(u'\r'));
    }

    switch (status) {
    case BackupFile::Status::Read: {
        FUZZ_CHECK(file.isFormatValid());
        FUZZ_CHECK(raw.size() == file.lines().size());
        // A file whose only line was cut short reads no line.
        FUZZ_CHECK(raw.isEmpty() ? file.incompleteLine() > 0 : raw.last().size() >= BackupFile::MinValues);
        const QList<BackupRecord> records = file.records();
        // Every line read gave a record or was passed over.
        FUZZ_CHECK(records.size() + file.passedOverCount() == raw.size());
        FUZZ_CHECK(file.passedOver().size() == qMin(file.passedOverCount(), ImportSummary::MaxNamed));
        FUZZ_CHECK(records.size() == file.recordCount());
        for (const BackupRecord& record : records) {
            FUZZ_CHECK(record.places.size() == 29);
            // Places 1 to 28 each end in a line feed; the 29th is empty.
            const QStringList values = record.payload().split(u'\n');
            FUZZ_CHECK(values.size() == 29);
            FUZZ_CHECK(values.last().isEmpty());
            for (const QString& value : values)
                FUZZ_CHECK(!hasControlCharacter(value) && value.isValidUtf16());
            FUZZ_CHECK(record.value(u"kprq"_s).size() == 8);
            FUZZ_CHECK(record.issueDate.size() == 10);
            FUZZ_CHECK(record.rateText.endsWith(u'%'));
            FUZZ_CHECK(!record.amountText.isEmpty());
            // A line left out for being cut short is the file's last.
            FUZZ_CHECK(file.incompleteLine() == 0 || record.lineNumber < file.incompleteLine());
        }

        // Read as a stream, the file gives the same records in the same order.
        QBuffer device;
        device.setData(bytes);
        device.open(QIODevice::ReadOnly);
        BackupFile streamed;
        int seen = 0;
        const BackupFile::Status again = streamed.scan(device, [&](const BackupRecord& r) {
            FUZZ_CHECK(seen < records.size() && r.payload() == records.at(seen).payload());
            ++seen;
            return true;
        });
        FUZZ_CHECK(again == status && seen == records.size());
        FUZZ_CHECK(streamed.records().isEmpty());
        break;
    }
    case BackupFile::Status::BadEncoding:
        FUZZ_CHECK(file.records().isEmpty());
        FUZZ_CHECK(!file.problem().isEmpty());
        break;
    case BackupFile::Status::BadFormat:
    case BackupFile::Status::LineTooLong:
        FUZZ_CHECK(file.records().isEmpty());
        break;
    }
    return 0;
}
