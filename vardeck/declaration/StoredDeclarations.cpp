#include "declaration/StoredDeclarations.h"

#include "common/CommonClass.h"
#include "common/DeclarationFields.h"
#include "declaration/DeclarationModel.h"
#include "declaration/FormBinding.h"
#include "declaration/InputCheck.h"
#include "declaration/OwnerChooser.h"
#include "platform/Clock.h"
#include "platform/PlainText.h"
#include "platform/UserPrompt.h"
#include "store/DBClass.h"
#include "store/FieldTable.h"
#include "store/NameSearch.h"

using namespace Qt::Literals::StringLiterals;

namespace {
const QString kTable = u"TaxValues"_s;
constexpr int kRecentCount = 8;
// The two values the lists show.
const int kBuyerPosition = DeclarationFields::position(u"ghdw"_s);
const int kVinPosition = DeclarationFields::position(u"cjhm"_s);
} // namespace

StoredDeclarations::StoredDeclarations(DBClass& business, qint64 dealerId, DeclarationModel& model,
                                       InputCheck& check, const FormBinding& binding, UserPrompt& prompt,
                                       const Clock& clock)
    : m_business(business), m_dealerId(dealerId), m_model(model), m_check(check), m_binding(binding),
      m_prompt(prompt), m_clock(clock), m_changes(business)
{
    QObject::connect(&m_changes, &StoreChanges::changed, &m_queryBox, [this] { reloadIfStoreChanged(); });
    // Clearing the form leaves the query box without a selection.
    QObject::connect(&m_model, &DeclarationModel::queryCleared, &m_queryBox,
                     [this] { m_queryBox.setCurrentIndex(-1); });
}

QString StoredDeclarations::discardQuestion()
{
    return u"当前申报信息尚未保存，是否放弃所做的修改？"_s;
}

QString StoredDeclarations::unreadableText()
{
    return u"错误的源数据信息,系统无法读取！"_s;
}

QString StoredDeclarations::duplicateText()
{
    return u"此申报信息已经存在，不能重复增加！"_s;
}

QString StoredDeclarations::unchangedText()
{
    return u"您没有做任何修改！"_s;
}

QString StoredDeclarations::goneText()
{
    return u"当前记录已不存在，不能修改！"_s;
}

bool StoredDeclarations::mayReplaceForm()
{
    return !m_model.isEdited() || m_prompt.askCautiously(discardQuestion());
}

void StoredDeclarations::hidePrintChoices()
{
    m_model.setPrintChoicesShown(false);
}

QString StoredDeclarations::payloadValue(const QByteArray& payload, int position)
{
    if (position < 1 || payload.isEmpty())
        return QString();
    // A line feed is never part of a longer UTF-8 sequence, so the bytes split
    // where the text does.
    qsizetype start = 0;
    for (int i = 1; i < position; ++i) {
        const qsizetype lf = payload.indexOf('\n', start);
        if (lf < 0)
            return QString();
        start = lf + 1;
    }
    const qsizetype end = payload.indexOf('\n', start);
    return QString::fromUtf8(payload.constData() + start, (end < 0 ? payload.size() : end) - start);
}

bool StoredDeclarations::readList(DBClass& business, const ListQuery& query,
                                  const std::function<void(const ListedRow&)>& visit)
{
    // Only the columns asked for. The payload comes as its stored bytes (the
    // store's files hold UTF-8): of the whole text only two values are turned
    // into strings, which nearly halves a refresh of a long history. The bytes
    // also keep an old file's payload whole past a NUL.
    const std::optional<RecordSet> rs =
        business.declarationList(query.dealerId, query.limit, query.withDealerAndDate);
    if (!rs)
        return false;
    ListedRow listed;
    for (RecordSet row = *rs; !row.atEnd(); row.moveNext()) {
        const QByteArray payload = row.value(1).toByteArray();
        listed.id = row.value(0).toLongLong();
        listed.isDeclaration = payload.contains('\n');
        listed.buyer = payloadValue(payload, kBuyerPosition);
        listed.vin = payloadValue(payload, kVinPosition);
        if (query.withDealerAndDate) {
            listed.dealer = row.text(u"EID"_s);
            listed.fillDate = row.text(u"FillDate"_s);
        }
        visit(listed);
    }
    return true;
}

StoredDeclarations::RowRead StoredDeclarations::readRow(DBClass& business, qint64 id, StoredRow* row)
{
    const std::optional<RecordSet> rs =
        business.SelectRec(u"Select EID, TaxValues From TaxValues Where ID = ?"_s, {id});
    if (!rs)
        return RowRead::Failed;
    if (rs->atEnd())
        return RowRead::Missing;
    row->dealerId = rs->value(u"EID"_s).toLongLong();
    row->payload = rs->text(kTable);
    return RowRead::Found;
}

bool StoredDeclarations::loadList(int limit, DeclarationList& into) const
{
    DeclarationList list;
    const bool read = readList(m_business, {m_dealerId, limit, false}, [&list](const ListedRow& row) {
        if (row.isDeclaration)
            list.append(row.buyer, row.id, row.vin);
    });
    if (!read)
        return false;
    into = std::move(list);
    return true;
}

void StoredDeclarations::releaseReadRows()
{
    // The rows read for the full list are freed by now.
    DBClass::releaseFreedMemory();
}

bool StoredDeclarations::LoadRecentList()
{
    DeclarationList recent;
    if (!loadList(kRecentCount, recent))
        return false;
    m_queryBox.setItems(recent);
    return true;
}

bool StoredDeclarations::LoadAllList()
{
    m_allLoaded = loadList(0, m_allDeclarations);
    releaseReadRows();
    return m_allLoaded;
}

const DeclarationList& StoredDeclarations::allDeclarations() const
{
    if (!m_allLoaded) {
        m_allLoaded = loadList(0, m_allDeclarations);
        releaseReadRows();
    }
    return m_allDeclarations;
}

bool StoredDeclarations::reloadLists()
{
    // Read before the lists: a change committed in between shows at the next check.
    const std::optional<qint64> version = storeVersion();
    const bool recent = LoadRecentList();
    m_allLoaded = false;
    if (recent)
        m_loadedVersion = version;
    return recent;
}

void StoredDeclarations::followOwnWrite(qint64 id, const QString& payload)
{
    // This connection's own commits leave the data version as it was; a
    // change by another program since the last reload is not in the lists,
    // which are then read again.
    const std::optional<qint64> version = storeVersion();
    if (!version || !m_loadedVersion || *version != *m_loadedVersion) {
        reloadLists();
        return;
    }
    if (!LoadRecentList()) {
        m_allLoaded = false;
        return;
    }
    if (!m_allLoaded)
        return;
    const QByteArray bytes = payload.toUtf8();
    const int index = m_allDeclarations.indexOfId(id);
    // As loadList: a payload without a line feed stays out of the lists.
    if (!bytes.contains('\n')) {
        if (index >= 0)
            m_allDeclarations.removeAt(index);
        return;
    }
    const QString name = payloadValue(bytes, kBuyerPosition);
    const QString vin = payloadValue(bytes, kVinPosition);
    if (index >= 0)
        m_allDeclarations.replace(index, name, vin);
    else if (m_allDeclarations.isEmpty() || id > m_allDeclarations.id(0))
        m_allDeclarations.prepend(name, id, vin);
    else
        m_allLoaded = false; // not where a new row goes: read it all when wanted
}

std::optional<qint64> StoredDeclarations::storeVersion()
{
    return m_changes.version();
}

bool StoredDeclarations::reloadIfStoreChanged()
{
    const std::optional<qint64> version = storeVersion();
    if (version && m_loadedVersion && *version == *m_loadedVersion)
        return false;
    return reloadLists();
}

bool StoredDeclarations::EncodeExists(bool* ok)
{
    return m_business.PayloadStored(m_binding.BuildEncodeFromForm(), ok);
}

bool StoredDeclarations::chooseRecord(const DeclarationList& list)
{
    if (m_queryBox.currentIndex() >= 0) {
        m_model.setCurRecId(m_queryBox.currentId());
        return true;
    }
    return chooseAmong(list.search(m_queryBox.text()));
}

bool StoredDeclarations::chooseAmong(const QList<OwnerChooser::Line>& lines)
{
    if (lines.isEmpty()) {
        m_prompt.warning(u"没有找到包含此信息的记录！"_s);
        return false;
    }
    // Closed without a choice: the declaration shown before stays current.
    if (m_ownerChooser) {
        if (const std::optional<qint64> id = m_ownerChooser->chooseOwner(lines))
            m_model.setCurRecId(*id);
    }
    return true;
}

std::optional<QString> StoredDeclarations::readCurrentPayload()
{
    StoredRow row;
    switch (readRow(m_business, m_model.curRecId(), &row)) {
    case RowRead::Found:
        return row.payload;
    case RowRead::Missing:
        // A row that has gone meanwhile shows nothing.
        return std::nullopt;
    case RowRead::Failed:
        break;
    }
    reportStoreError();
    return std::nullopt;
}

void StoredDeclarations::LoadSelectedRecord()
{
    if (!mayReplaceForm()) {
        // The form keeps its declaration, so the box names none other.
        if (m_queryBox.currentIndex() >= 0)
            m_queryBox.setCurrentIndex(-1);
        return;
    }
    m_model.clearDeclarationFields();
    m_model.setUnedited();
    if (!chooseRecord(m_queryBox.items()))
        return;
    showCurrentRecord();
}

bool StoredDeclarations::ShowRecord(qint64 id)
{
    m_model.clearDeclarationFields();
    m_model.setCurRecId(id);
    return showCurrentRecord();
}

bool StoredDeclarations::showCurrentRecord()
{
    const std::optional<QString> payload = readCurrentPayload();
    if (!payload)
        return false;
    const CommonClass& common = m_binding.common();
    if (PlainText::trimBlanks(common.Decode2DBarCodeToXMLDoc(*payload, 0)).isEmpty()) {
        m_prompt.warning(unreadableText());
        return false;
    }
    m_binding.FillFormFromXML(common.Decode2DBarCodeToXMLDoc(*payload, 1));
    m_model.setUnedited();
    return true;
}

void StoredDeclarations::QueryRecord()
{
    if (!mayReplaceForm()) {
        if (m_queryBox.currentIndex() >= 0)
            m_queryBox.setCurrentIndex(-1);
        return;
    }
    if (m_queryBox.currentIndex() >= 0) {
        m_model.setCurRecId(m_queryBox.currentId());
    } else {
        // The store finds the lines: the full list is not read for a search.
        const std::optional<QList<NameSearch::Line>> found =
            NameSearch(m_business).find(m_dealerId, m_queryBox.text());
        if (!found) {
            reportStoreError();
            return;
        }
        QList<OwnerChooser::Line> lines;
        lines.reserve(found->size());
        for (const NameSearch::Line& line : *found)
            lines.append({QString(line.name + u'\t' + line.vin), line.id});
        if (!chooseAmong(lines))
            return;
    }
    const std::optional<QString> payload = readCurrentPayload();
    if (!payload)
        return;
    // A payload that does not decode leaves the window as it was.
    const QString document = m_binding.common().Decode2DBarCodeToXMLDoc(*payload, 1);
    if (PlainText::trimBlanks(document).isEmpty())
        return;
    m_binding.FillFormFromXML(document);
    m_model.setUnedited();
}

bool StoredDeclarations::isStoredAlready(const QString& refusal)
{
    bool ok = false;
    const bool exists = EncodeExists(&ok);
    if (!ok)
        reportStoreError();
    else if (exists)
        m_prompt.warning(refusal);
    return !ok || exists;
}

bool StoredDeclarations::prepareForStore()
{
    if (!m_check.CheckInput())
        return false;
    if (!m_check.CheckVin(PlainText::trimBlanks(m_model.text(u"cjhm"_s)), u"cjhm"_s))
        return false;
    if (!m_check.checkDocumentNumber(m_clock.today()))
        return false;
    // Cash: the bank fields are emptied before the payload is built, so no
    // stored declaration carries bank data with cash payment.
    if (m_model.listText(u"fkfs"_s) == DeclarationFields::payTypeCash()) {
        m_model.setText(u"khyh"_s, QString());
        m_model.setText(u"zh"_s, QString());
    }
    return true;
}

void StoredDeclarations::reportStoreError()
{
    m_prompt.error(m_business.GetErrInfo());
}

void StoredDeclarations::AddDeclaration()
{
    hidePrintChoices();
    if (!prepareForStore())
        return;
    if (isStoredAlready(duplicateText()))
        return;
    if (!m_prompt.ask(u"是否要增加记录？"_s))
        return;

    // Tested again under the write lock: another program may have stored it
    // while the clerk was asked.
    const QString payload = m_binding.BuildEncodeFromForm();
    qint64 newId = 0;
    switch (m_business.addDeclaration(payload, m_clock.today(), m_dealerId, &newId)) {
    case DBClass::StoreOutcome::Stored:
        break;
    case DBClass::StoreOutcome::Duplicate:
        m_prompt.warning(duplicateText());
        return;
    case DBClass::StoreOutcome::NoSuchRow:
    case DBClass::StoreOutcome::Failed:
        // The clerk must know the declaration was not stored.
        reportStoreError();
        return;
    }
    m_model.setCurRecId(newId);
    m_model.setUnedited();
    m_prompt.information(u"增加成功！"_s);
    followOwnWrite(newId, payload);
}

void StoredDeclarations::ModifyDeclaration()
{
    hidePrintChoices();
    if (m_model.curRecId() == 0) {
        m_prompt.warning(u"没有选择信息，不能修改！"_s);
        return;
    }
    if (!prepareForStore())
        return;
    if (isStoredAlready(unchangedText()))
        return;
    // An update of a row that has gone changes nothing; the clerk would be
    // told it succeeded while the changes are stored nowhere.
    const std::optional<RecordSet> current =
        m_business.SelectRec(u"Select ID From TaxValues Where ID = ?"_s, {m_model.curRecId()});
    if (!current) {
        reportStoreError();
        return;
    }
    if (current->atEnd()) {
        m_prompt.warning(goneText());
        return;
    }
    if (!m_prompt.askCautiously(u"是否要修改记录？"_s))
        return;

    const QString payload = m_binding.BuildEncodeFromForm();
    switch (m_business.modifyDeclaration(m_model.curRecId(), payload, m_clock.today())) {
    case DBClass::StoreOutcome::Stored:
        break;
    case DBClass::StoreOutcome::Duplicate:
        m_prompt.warning(unchangedText());
        return;
    case DBClass::StoreOutcome::NoSuchRow:
        m_prompt.warning(goneText());
        return;
    case DBClass::StoreOutcome::Failed:
        reportStoreError();
        return;
    }
    m_model.setUnedited();
    m_prompt.information(u"修改成功！"_s);
    followOwnWrite(m_model.curRecId(), payload);
}

void StoredDeclarations::DeleteDeclaration()
{
    hidePrintChoices();
    const qint64 id = m_model.curRecId();
    if (id == 0) {
        m_prompt.warning(u"没有选择信息，不能删除！"_s);
        return;
    }
    if (!m_prompt.askCautiously(deleteQuestion(id)))
        return;
    // A row that has already gone counts as deleted: what the clerk asked for holds.
    if (!m_business.DeleteRec(kTable, u"ID"_s, QString::number(id)).isEmpty()) {
        reportStoreError();
        return;
    }
    m_model.clearForm(m_clock.today());
    followOwnWrite(id, QString());
}

QString StoredDeclarations::deleteQuestion(qint64 id)
{
    // The stored row is what goes, whatever the window shows now; when it
    // cannot be read the window's values name it.
    QString buyer = m_model.text(u"ghdw"_s);
    QString vin = m_model.text(u"cjhm"_s);
    StoredRow row;
    if (readRow(m_business, id, &row) == RowRead::Found) {
        const QByteArray payload = row.payload.toUtf8();
        buyer = payloadValue(payload, kBuyerPosition);
        vin = payloadValue(payload, kVinPosition);
    }
    return u"是否要删除当前记录！\n"_s + PlainText::trimBlanks(buyer) + u"　"_s + PlainText::trimBlanks(vin);
}

void StoredDeclarations::RefreshLists()
{
    hidePrintChoices();
    if (!reloadLists())
        reportStoreError();
}

void StoredDeclarations::NewDeclaration()
{
    hidePrintChoices();
    if (!mayReplaceForm())
        return;
    m_model.clearForm(m_clock.today());
}
