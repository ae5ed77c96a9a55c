// The backup file as the invoice software might leave it: any bytes, read as
// GBK, split into lines and values and mapped onto declarations.
#include "BackupFile.h"
#include "FuzzInput.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    BackupFile file;
    const BackupFile::Status status = file.readBytes(input.rest());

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
        FUZZ_CHECK(raw.last().size() >= BackupFile::MinValues);
        const QList<BackupRecord> records = file.records();
        FUZZ_CHECK(records.size() == raw.size());
        for (const BackupRecord& record : records) {
            FUZZ_CHECK(record.places.size() == 29);
            // Places 1 to 28 each end in a line feed; the 29th is empty.
            const QStringList values = record.payload().split(u'\n');
            FUZZ_CHECK(values.size() == 29);
            FUZZ_CHECK(values.last().isEmpty());
            FUZZ_CHECK(record.value(u"kprq"_s).size() == 8);
            FUZZ_CHECK(record.issueDate.size() == 10);
            FUZZ_CHECK(record.rateText.endsWith(u'%'));
            FUZZ_CHECK(!record.amountText.isEmpty());
        }
        break;
    }
    case BackupFile::Status::BadValue:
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
