#include "import/BackupImport.h"

#include "import/BackupFile.h"
#include "import/DiskSpace.h"
#include "import/PendingDeclarations.h"
#include "import/StoreTransaction.h"
#include "platform/Clock.h"
#include "platform/FileChooser.h"
#include "platform/RegularFile.h"
#include "platform/UserPrompt.h"
#include "store/DBClass.h"
#include "store/EDBClass.h"
#include "store/FieldTable.h"
#include "store/TaxValuesRow.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {
// Only a store held in a file fills a disk of this machine.
bool fullDisk(const RecordStore& store, const QString& error)
{
    return !store.localFile().isEmpty() && DiskSpace::isFull(store.localFile(), error);
}
} // namespace

BackupImport::BackupImport(DBClass& business, const StoreLocation& dealers, UserPrompt& prompt,
                           const Clock& clock)
    : m_business(business), m_dealers(dealers), m_prompt(prompt), m_clock(clock), m_pending(business)
{
}

QString BackupImport::summaryText(int count)
{
    ImportSummary summary;
    summary.stored = count;
    return summary.messageText();
}

QString BackupImport::businessUnopenedText(const QString& cause)
{
    return u"无法打开申报数据库,本次没有导入任何数据:"_s + cause;
}

QString BackupImport::changedFileText()
{
    return u"您导入的文件在导入过程中被修改了,本次没有导入任何数据,请重新导入!!"_s;
}

bool BackupImport::matchDealer(EDBClass& dealers, const QString& number, Dealer* match)
{
    *match = Dealer();
    const std::optional<RecordSet> rs = dealers.dealersWithTaxerNumber(number);
    if (!rs || rs->atEnd())
        return false;
    match->id = rs->value(u"ID"_s).toLongLong();
    match->tradeNo = rs->text(u"TradeNo"_s).trimmed();
    match->registNo = rs->text(u"RegistNo"_s).trimmed();
    match->directorNo = rs->text(u"DirectorNo"_s).trimmed();
    return true;
}

quint64 BackupImport::vinHash(const QString& vin)
{
    return quint64(qHash(vin, 0));
}

bool BackupImport::isDuplicateVin(const QString& vin, bool* ok)
{
    *ok = true;
    const auto same = std::equal_range(m_vinHashes.cbegin(), m_vinHashes.cend(), vinHash(vin));
    if (same.second - same.first >= 2) {
        if (m_repeatedVins.contains(vin))
            return true;
        m_repeatedVins.insert(vin);
    }
    return m_pending.contains(vin, ok);
}

bool BackupImport::storeRecord(const BackupRecord& r, const Dealer& dealer, QString* error)
{
    const QString today = TaxValuesRow::dateText(m_clock.today());
    FieldTable d;
    d.append(u"NSRMC"_s, r.value(u"ghdw"_s));
    d.append(u"ZJZL"_s, u" "_s);
    d.append(u"ZJHM"_s, r.value(u"sfzhm"_s).trimmed());
    d.append(u"NSRDZ"_s, u" "_s);
    d.append(u"NSRDH"_s, u" "_s);
    d.append(u"NSRYB"_s, u" "_s);
    d.append(u"FKFS"_s, u" "_s);
    d.append(u"KHYH"_s, r.value(u"khyh"_s));
    d.append(u"KHYHZH"_s, r.value(u"zh"_s));
    d.append(u"KPRQ"_s, r.issueDate);
    d.append(u"FPHM"_s, r.value(u"fphm"_s));
    d.append(u"FPDM"_s, r.value(u"fpdm"_s));
    d.append(u"JSHJ"_s, r.amountText);
    d.append(u"ZZSSL"_s, r.rateText);
    d.append(u"CLLB"_s, r.value(u"cmbCarType"_s));
    d.append(u"SCQYMC"_s, u" "_s);
    d.append(u"FDJHM"_s, r.value(u"fdjhm"_s));
    d.append(u"CLPZ"_s, u" "_s);
    d.append(u"CLSBH"_s, r.value(u"cjhm"_s));
    d.append(u"CPXH"_s, r.value(u"cpxh"_s));
    d.append(u"DW"_s, r.value(u"dw"_s));
    d.append(u"RKRQ"_s, today);
    // Written with the rest of the batch.
    if (!m_pending.add(TaxValuesRow::forInsert(r.payload(), m_clock.today(), dealer.id, d))) {
        *error = m_business.GetErrInfo();
        return false;
    }
    return true;
}

BackupImport::Step BackupImport::storeOne(EDBClass& dealers, BackupRecord& r, ImportSummary& summary,
                                          QString* error)
{
    // A file holds the invoices of a few dealers; each number is looked up once a run.
    const QString number = r.sellerNumber();
    auto known = m_matches.constFind(number);
    if (known == m_matches.constEnd()) {
        Dealer found;
        known =
            m_matches.insert(number, matchDealer(dealers, number, &found) ? found : std::optional<Dealer>());
    }
    if (!known.value()) {
        ++summary.unknownDealer;
        summary.addUnknownSeller(number);
        return Step::Skipped;
    }
    const Dealer dealer = *known.value();
    // A record without a VIN cannot be told apart from one declared already,
    // so it is not stored.
    if (r.vin().isEmpty()) {
        summary.passOver({r.lineNumber, r.value(u"fphm"_s).trimmed(), ImportSummary::noVinText()});
        return Step::Skipped;
    }
    r.setValue(u"zgswjgDm"_s, dealer.directorNo);
    r.setValue(u"hydm"_s, dealer.tradeNo);
    r.setValue(u"zclxdm"_s, dealer.registNo);
    bool asked = false;
    const bool duplicate = isDuplicateVin(r.vin(), &asked);
    if (!asked) {
        // The system's words first, the store's own after them.
        *error = u"无法查询这辆车是否已经申报过"_s;
        if (!m_business.GetErrInfo().isEmpty())
            *error += u":"_s + m_business.GetErrInfo();
        return Step::Failed;
    }
    if (duplicate) {
        ++summary.alreadyStored;
        return Step::Skipped;
    }
    return storeRecord(r, dealer, error) ? Step::Stored : Step::Failed;
}

BackupImport::Result BackupImport::run(FileChooser& chooser)
{
    const std::optional<QString> name = chooser.openFileName(dialogTitle(), proposedFileName(), fileFilter());
    if (!name)
        return {};
    return importFile(name->trimmed());
}

BackupImport::Result BackupImport::importFile(const QString& path)
{
    Result result;
    result.ending = Ending::Refused;
    m_vinHashes.clear();
    m_repeatedVins.clear();
    m_matches.clear();
    if (const QString refusal = RegularFile::refusal(path); !refusal.isEmpty()) {
        m_prompt.error(refusal);
        return result;
    }

    // First the whole file is read and checked; only the VINs are kept, to
    // find those it holds more than once.
    const QFileInfo before(path);
    const QDateTime modified = before.lastModified();
    const qint64 size = before.size();
    BackupFile file;
    const BackupFile::Status status = file.scan(path, [this](const BackupRecord& r) {
        m_vinHashes.push_back(vinHash(r.vin()));
        return true;
    });
    std::sort(m_vinHashes.begin(), m_vinHashes.end());
    switch (status) {
    case BackupFile::Status::Read:
        break;
    case BackupFile::Status::BadFormat:
        m_prompt.error(BackupFile::formatErrorText());
        return result;
    case BackupFile::Status::LineTooLong:
        m_prompt.information(BackupFile::lineTooLongText());
        return result;
    case BackupFile::Status::BadEncoding:
        m_prompt.warning(file.problem());
        return result;
    }
    result.incompleteLine = file.incompleteLine();
    result.passOver(file.passedOver(), file.passedOverCount());

    EDBClass dealers(m_dealers);
    if (!dealers.isConnected()) {
        // A server that cannot be reached or refuses the login says so itself.
        if (dealers.connectionMayComeBack())
            m_prompt.error(dealers.connectionError());
        else
            m_prompt.error(fullDisk(dealers, dealers.connectionError()) ? DiskSpace::fullText()
                                                                        : dealerDatabaseErrorText());
        return result;
    }
    if (!m_business.isConnected()) {
        if (fullDisk(m_business, m_business.connectionError()))
            m_prompt.error(DiskSpace::fullText());
        else
            m_prompt.message(UserPrompt::Icon::None, businessUnopenedText(m_business.connectionError()),
                             u"Vardeck"_s);
        return result;
    }

    // Then read again and stored, a few hundred records at a time.
    const QFileInfo after(path);
    if (after.size() != size || after.lastModified() != modified) {
        m_prompt.warning(changedFileText());
        return result;
    }
    const int total = file.recordCount();
    QString firstError;
    QString lastError;
    QList<BackupRecord> chunk;
    int done = 0;
    int lastHandledLine = 0;
    auto storeChunk = [&]() {
        QSet<QString> repeatedBefore;
        ImportSummary countsBefore;
        StoreTransaction::Batches hooks;
        hooks.lookAhead = [&](int from, int to) {
            QStringList vins;
            for (int i = from; i < to; ++i)
                vins.append(chunk.at(i).vin());
            return m_pending.lookAhead(vins, to - from == 1);
        };
        hooks.write = [&] { return m_pending.write(); };
        hooks.store = [&](int i) {
            const Step step = storeOne(dealers, chunk[i], result, &lastError);
            if (step == Step::Stored)
                ++result.stored;
            return step;
        };
        hooks.failedAlone = [&](int, const QString& storeError) {
            ++result.failed;
            if (firstError.isEmpty())
                firstError = storeError.isEmpty() ? lastError : storeError;
            return true;
        };
        hooks.save = [&] {
            repeatedBefore = m_repeatedVins;
            countsBefore = result;
        };
        hooks.restore = [&] {
            m_pending.clear();
            m_repeatedVins = repeatedBefore;
            static_cast<ImportSummary&>(result) = countsBefore;
        };
        hooks.between = [&](int handled) {
            if (m_progress && !m_progress(done + handled, total)) {
                result.stopped = true;
                return false;
            }
            return true;
        };
        const int handled = StoreTransaction::storeInBatches(m_business, int(chunk.size()), hooks);
        if (handled > 0)
            lastHandledLine = chunk.at(handled - 1).lineNumber;
        done += int(chunk.size());
        chunk.clear();
        return !result.stopped;
    };
    file.scan(path, [&](const BackupRecord& r) {
        chunk.append(r);
        return chunk.size() < StoreTransaction::MaxRecords || storeChunk();
    });
    if (!result.stopped && !chunk.isEmpty())
        storeChunk();
    m_pending.clear();
    if (result.stopped)
        result.linesNotRead =
            (result.incompleteLine > 0 ? result.incompleteLine - 1 : file.lastLine()) - lastHandledLine;

    if (m_reloadLists)
        m_reloadLists();
    if (result.failed > 0) {
        const QString cause = fullDisk(m_business, firstError) ? DiskSpace::fullText() : firstError;
        m_prompt.error(
            u"有 %1 条数据没有保存成功,请排除以下问题后重新导入此文件(已导入的数据不会重复导入):\r\n"_s.arg(
                result.failed) +
            cause);
    }
    if (m_summaryShown)
        m_prompt.information(result.messageText());
    result.ending = Ending::Done;
    return result;
}
