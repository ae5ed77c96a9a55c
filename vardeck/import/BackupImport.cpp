#include "BackupImport.h"

#include "BackupFile.h"
#include "Clock.h"
#include "DBClass.h"
#include "EDBClass.h"
#include "FieldTable.h"
#include "FileChooser.h"
#include "StoreTransaction.h"
#include "TaxValuesRow.h"
#include "UserPrompt.h"


using namespace Qt::Literals::StringLiterals;

BackupImport::BackupImport(DBClass& business, const QString& dealerFile, UserPrompt& prompt,
                           const Clock& clock)
    : m_business(business), m_dealerFile(dealerFile), m_prompt(prompt), m_clock(clock)
{
}

QString BackupImport::countText(int count)
{
    return u"本次共导入 "_s + QString::number(count) + u" 条数据!!"_s;
}

QString BackupImport::summaryText(int count)
{
    return u"    "_s + countText(count) + u"\r\n\r\n"_s +
           u"由于开票系统中的数据和本系统中的数据有差异,导入后请将数据完善后点击修改按钮!!!"_s;
}

bool BackupImport::MatchEnterprise(EDBClass& dealers, const QString& number, Enterprise* match)
{
    *match = Enterprise();
    // instr, unlike LIKE, reads the number past a NUL: "\0…" would match every dealer.
    const std::optional<RecordSet> rs = dealers.SelectRec(
        u"select * from Enterprise where instr(upper(TaxerNo), upper(?)) > 0"_s,
        {number.isNull() ? u""_s : number});
    if (!rs || rs->atEnd())
        return false;
    match->id = rs->value(u"ID"_s).toLongLong();
    match->tradeNo = rs->text(u"TradeNo"_s).trimmed();
    match->registNo = rs->text(u"RegistNo"_s).trimmed();
    match->directorNo = rs->text(u"DirectorNo"_s).trimmed();
    return true;
}

bool BackupImport::IsDuplicateVin(const QString& vin, bool* ok)
{
    *ok = true;
    if (m_vinCounts.value(vin) >= 2) {
        if (m_repeatedVins.contains(vin))
            return true;
        m_repeatedVins.insert(vin);
    }
    return m_business.PayloadContains(vin, ok);
}

bool BackupImport::storeRecord(const BackupRecord& r, const Enterprise& dealer, QString* error)
{
    const QString today = TaxValuesRow::dateText(m_clock.today());
    FieldTable d;
    d.append(u"NSRMC"_s, r.place(4));
    d.append(u"ZJZL"_s, u" "_s);
    d.append(u"ZJHM"_s, r.place(6).trimmed());
    d.append(u"NSRDZ"_s, u" "_s);
    d.append(u"NSRDH"_s, u" "_s);
    d.append(u"NSRYB"_s, u" "_s);
    d.append(u"FKFS"_s, u" "_s);
    d.append(u"KHYH"_s, r.place(16));
    d.append(u"KHYHZH"_s, r.place(17));
    d.append(u"KPRQ"_s, r.issueDate);
    d.append(u"FPHM"_s, r.place(3));
    d.append(u"FPDM"_s, r.place(2));
    d.append(u"JSHJ"_s, r.amountText);
    d.append(u"ZZSSL"_s, r.rateText);
    d.append(u"CLLB"_s, r.place(26));
    d.append(u"SCQYMC"_s, u" "_s);
    d.append(u"FDJHM"_s, r.place(10));
    d.append(u"CLPZ"_s, u" "_s);
    d.append(u"CLSBH"_s, r.place(11));
    d.append(u"CPXH"_s, r.place(20));
    d.append(u"DW"_s, r.place(21));
    d.append(u"RKRQ"_s, today);
    qint64 id = 0;
    *error = m_business.InsertRecRID(u"TaxValues"_s, TaxValuesRow::forInsert(r.payload(), m_clock.today(), dealer.id, d),
                                     u"ID"_s, id);
    return error->isEmpty();
}

BackupImport::Step BackupImport::storeOne(EDBClass& dealers, BackupRecord& r, QString* error)
{
    // A file holds the invoices of a few dealers; each number is looked up once a run.
    const QString number = r.sellerNumber();
    auto known = m_matches.constFind(number);
    if (known == m_matches.constEnd()) {
        Enterprise found;
        known = m_matches.insert(
            number, MatchEnterprise(dealers, number, &found) ? found : std::optional<Enterprise>());
    }
    if (!known.value())
        return Step::Skipped;
    const Enterprise dealer = *known.value();
    // A record without a VIN cannot be told apart from one declared already,
    // so it is not stored.
    if (r.vin().isEmpty())
        return Step::Skipped;
    r.setPlace(18, dealer.directorNo);
    r.setPlace(24, dealer.tradeNo);
    r.setPlace(25, dealer.registNo);
    bool asked = false;
    const bool duplicate = IsDuplicateVin(r.vin(), &asked);
    if (!asked) {
        *error = m_business.GetErrInfo().isEmpty() ? u"the store could not be searched"_s
                                                   : m_business.GetErrInfo();
        return Step::Failed;
    }
    if (duplicate)
        return Step::Skipped;
    return storeRecord(r, dealer, error) ? Step::Stored : Step::Failed;
}

BackupImport::Result BackupImport::Run(FileChooser& chooser)
{
    const std::optional<QString> name = chooser.openFileName(dialogTitle(), proposedFileName(), fileFilter());
    if (!name)
        return {};
    return ImportFile(name->trimmed());
}

BackupImport::Result BackupImport::ImportFile(const QString& path)
{
    Result result;
    result.ending = Ending::Refused;

    BackupFile file;
    switch (file.ReadBackupFile(path)) {
    case BackupFile::Status::Read:
        break;
    case BackupFile::Status::BadFormat:
        m_prompt.error(BackupFile::formatErrorText());
        return result;
    case BackupFile::Status::LineTooLong:
        m_prompt.information(BackupFile::lineTooLongText());
        return result;
    case BackupFile::Status::BadValue:
        m_prompt.warning(file.problem());
        return result;
    }

    EDBClass dealers(m_dealerFile);
    if (!dealers.isConnected()) {
        m_prompt.error(dealerDatabaseErrorText());
        return result;
    }
    if (!m_business.isConnected()) {
        m_prompt.message(UserPrompt::Icon::None, m_business.connectionError(), u"Vardeck"_s);
        return result;
    }

    QList<BackupRecord> records = file.records();
    m_vinCounts.clear();
    m_repeatedVins.clear();
    m_matches.clear();
    for (const BackupRecord& r : std::as_const(records))
        ++m_vinCounts[r.vin()];

    QString firstError;
    QString lastError;
    const int total = int(records.size());
    QSet<QString> repeatedBefore;
    int storedBefore = 0;
    StoreTransaction::Batches hooks;
    hooks.store = [&](int i) {
        const Step step = storeOne(dealers, records[i], &lastError);
        if (step == Step::Stored)
            ++result.stored;
        return step;
    };
    hooks.failedAlone = [&](int) {
        ++result.failed;
        if (firstError.isEmpty())
            firstError = lastError;
        return true;
    };
    hooks.save = [&] {
        repeatedBefore = m_repeatedVins;
        storedBefore = result.stored;
    };
    hooks.restore = [&] {
        m_repeatedVins = repeatedBefore;
        result.stored = storedBefore;
    };
    hooks.between = [&](int done) {
        if (m_progress && !m_progress(done, total)) {
            result.stopped = true;
            return false;
        }
        return true;
    };
    StoreTransaction::storeInBatches(m_business, total, hooks);

    if (m_reloadLists)
        m_reloadLists();
    if (result.failed > 0) {
        m_prompt.error(
            u"有 %1 条数据没有保存成功,请排除以下问题后重新导入此文件(已导入的数据不会重复导入):\r\n"_s.arg(
                result.failed) +
            firstError);
    }
    if (m_summaryShown)
        m_prompt.information(summaryText(result.stored));
    result.ending = Ending::Done;
    return result;
}
