#include "StoredDeclarations.h"

#include "Clock.h"
#include "DBClass.h"
#include "DeclarationFields.h"
#include "FieldTable.h"
#include "InputCheck.h"
#include "MainForm.h"
#include "OwnerChooser.h"
#include "UserPrompt.h"

using namespace Qt::Literals::StringLiterals;

namespace {
const QString kTable = u"TaxValues"_s;
constexpr int kRecentCount = 8;
constexpr int kBuyerPosition = 4; // ghdw
constexpr int kVinPosition = 11;  // cjhm
} // namespace

StoredDeclarations::StoredDeclarations(MainForm& form) : m_form(form)
{
    // Clearing the form leaves the query box without a selection.
    QObject::connect(&m_form.model(), &DeclarationModel::queryCleared, &m_cmbQueryValue,
                     [this] { m_cmbQueryValue.setCurrentIndex(-1); });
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

bool StoredDeclarations::loadList(int limit, DeclarationList& into)
{
    // Only the two columns the lists need; the (EID, ID) index gives the rows
    // newest first without sorting. The payload comes as its stored bytes
    // (the store's files hold UTF-8): of the whole text only two values are
    // turned into strings, which nearly halves a refresh of a long history.
    const QString top = limit > 0 ? u"top "_s + QString::number(limit) + u' ' : QString();
    const std::optional<RecordSet> rs = m_form.business().SelectRec(
        u"Select "_s + top + u"ID, CAST(TaxValues AS BLOB) From TaxValues where EID=? order by ID desc"_s,
        {m_form.dealerId()});
    if (!rs)
        return false;
    DeclarationList list;
    list.reserve(rs->recordCount());
    for (RecordSet row = *rs; !row.atEnd(); row.moveNext()) {
        const QByteArray payload = row.value(1).toByteArray();
        // A payload without a line feed is no declaration; it stays out of the lists.
        if (!payload.contains('\n'))
            continue;
        list.append(payloadValue(payload, kBuyerPosition), row.value(0).toLongLong(),
                    payloadValue(payload, kVinPosition));
    }
    into = std::move(list);
    return true;
}

bool StoredDeclarations::LoadRecentList()
{
    DeclarationList recent;
    if (!loadList(kRecentCount, recent))
        return false;
    m_cmbQueryValue.setItems(recent);
    return true;
}

bool StoredDeclarations::LoadAllList()
{
    return loadList(0, m_QueryEntvalueAll);
}

bool StoredDeclarations::EncodeExists(bool* ok)
{
    const std::optional<RecordSet> rs = m_form.business().SelectRec(
        u"Select top 1 ID From TaxValues Where TaxValues = ?"_s, {m_form.BuildEncodeFromForm()});
    if (ok)
        *ok = rs.has_value();
    return rs && !rs->atEnd();
}

bool StoredDeclarations::chooseRecord(const DeclarationList& list)
{
    if (m_cmbQueryValue.currentIndex() >= 0) {
        m_form.model().setCurRecId(m_cmbQueryValue.currentId());
        return true;
    }
    const QList<OwnerChooser::Line> lines = list.search(m_cmbQueryValue.text());
    if (lines.isEmpty()) {
        m_form.prompt().warning(u"没有找到包含此信息的记录！"_s);
        return false;
    }
    // Closed without a choice: the declaration shown before stays current.
    if (m_ownerChooser) {
        if (const std::optional<qint64> id = m_ownerChooser->chooseOwner(lines))
            m_form.model().setCurRecId(*id);
    }
    return true;
}

std::optional<QString> StoredDeclarations::readCurrentPayload()
{
    const std::optional<RecordSet> rs = m_form.business().SelectRec(
        u"Select TaxValues From TaxValues Where ID = ?"_s, {m_form.model().curRecId()});
    if (!rs) {
        reportStoreError();
        return std::nullopt;
    }
    // A row that has gone meanwhile shows nothing.
    if (rs->atEnd())
        return std::nullopt;
    return rs->text(kTable);
}

void StoredDeclarations::LoadSelectedRecord()
{
    m_form.ClearDeclarationFields();
    if (!chooseRecord(m_cmbQueryValue.items()))
        return;
    showCurrentRecord();
}

bool StoredDeclarations::ShowRecord(qint64 id)
{
    m_form.ClearDeclarationFields();
    m_form.model().setCurRecId(id);
    return showCurrentRecord();
}

bool StoredDeclarations::showCurrentRecord()
{
    const std::optional<QString> payload = readCurrentPayload();
    if (!payload)
        return false;
    const CommonClass& common = m_form.common();
    if (InputCheck::trimSpaces(common.Decode2DBarCodeToXMLDoc(*payload, 0)).isEmpty()) {
        m_form.prompt().warning(u"错误的源数据信息,系统无法读取！"_s);
        return false;
    }
    m_form.FillFormFromXML(common.Decode2DBarCodeToXMLDoc(*payload, 1));
    return true;
}

void StoredDeclarations::QueryRecord()
{
    if (!chooseRecord(m_QueryEntvalueAll))
        return;
    const std::optional<QString> payload = readCurrentPayload();
    if (!payload)
        return;
    // A payload that does not decode gives an empty document, which fills nothing.
    m_form.FillFormFromXML(m_form.common().Decode2DBarCodeToXMLDoc(*payload, 1));
}

bool StoredDeclarations::prepareForStore()
{
    if (!m_form.CheckInput())
        return false;
    if (!m_form.CheckVin())
        return false;
    // Cash: the bank fields are emptied before the payload is built, so no
    // stored declaration carries bank data with cash payment.
    DeclarationModel& model = m_form.model();
    if (model.listText(u"fkfs"_s) == DeclarationFields::payTypeCash()) {
        model.setText(u"khyh"_s, QString());
        model.setText(u"zh"_s, QString());
    }
    return true;
}

void StoredDeclarations::reportStoreError()
{
    m_form.prompt().error(m_form.business().GetErrInfo());
}

void StoredDeclarations::AddDeclaration()
{
    m_form.disPrint();
    if (!prepareForStore())
        return;
    bool ok = false;
    const bool exists = EncodeExists(&ok);
    if (!ok) {
        reportStoreError();
        return;
    }
    if (exists) {
        m_form.prompt().warning(u"此申报信息已经存在，不能重复增加！"_s);
        return;
    }
    if (!m_form.prompt().ask(u"是否要增加记录？"_s))
        return;

    // Tested again under the write lock: another program may have stored it
    // while the clerk was asked.
    qint64 newId = 0;
    switch (m_form.business().addDeclaration(m_form.BuildEncodeFromForm(), m_form.clock().today(),
                                             m_form.dealerId(), &newId)) {
    case DBClass::StoreOutcome::Stored:
        break;
    case DBClass::StoreOutcome::Duplicate:
        m_form.prompt().warning(u"此申报信息已经存在，不能重复增加！"_s);
        return;
    case DBClass::StoreOutcome::NoSuchRow:
    case DBClass::StoreOutcome::Failed:
        // The clerk must know the declaration was not stored.
        reportStoreError();
        return;
    }
    m_form.model().setCurRecId(newId);
    m_form.prompt().information(u"增加成功！"_s);
    LoadRecentList();
    LoadAllList();
}

void StoredDeclarations::ModifyDeclaration()
{
    m_form.disPrint();
    DeclarationModel& model = m_form.model();
    if (model.curRecId() == 0) {
        m_form.prompt().warning(u"没有选择信息，不能修改！"_s);
        return;
    }
    if (!prepareForStore())
        return;
    bool ok = false;
    const bool exists = EncodeExists(&ok);
    if (!ok) {
        reportStoreError();
        return;
    }
    if (exists) {
        m_form.prompt().warning(u"您没有做任何修改！"_s);
        return;
    }
    // An update of a row that has gone changes nothing; the clerk would be
    // told it succeeded while the changes are stored nowhere.
    const std::optional<RecordSet> current =
        m_form.business().SelectRec(u"Select ID From TaxValues Where ID = ?"_s, {model.curRecId()});
    if (!current) {
        reportStoreError();
        return;
    }
    if (current->atEnd()) {
        m_form.prompt().warning(u"当前记录已不存在，不能修改！"_s);
        return;
    }
    if (!m_form.prompt().ask(u"是否要修改记录？"_s))
        return;

    switch (m_form.business().modifyDeclaration(model.curRecId(), m_form.BuildEncodeFromForm(),
                                                m_form.clock().today())) {
    case DBClass::StoreOutcome::Stored:
        break;
    case DBClass::StoreOutcome::Duplicate:
        m_form.prompt().warning(u"您没有做任何修改！"_s);
        return;
    case DBClass::StoreOutcome::NoSuchRow:
        m_form.prompt().warning(u"当前记录已不存在，不能修改！"_s);
        return;
    case DBClass::StoreOutcome::Failed:
        reportStoreError();
        return;
    }
    m_form.prompt().information(u"修改成功！"_s);
    LoadRecentList();
    LoadAllList();
}

void StoredDeclarations::DeleteDeclaration()
{
    m_form.disPrint();
    const qint64 id = m_form.model().curRecId();
    if (id == 0) {
        m_form.prompt().warning(u"没有选择信息，不能删除！"_s);
        return;
    }
    if (!m_form.prompt().ask(u"是否要删除当前记录！"_s))
        return;
    // A row that has already gone counts as deleted: what the clerk asked for holds.
    if (!m_form.business().DeleteRec(kTable, u"ID"_s, QString::number(id)).isEmpty()) {
        reportStoreError();
        return;
    }
    m_form.ClearForm();
    LoadRecentList();
    LoadAllList();
}

void StoredDeclarations::RefreshLists()
{
    m_form.disPrint();
    const bool recent = LoadRecentList();
    const bool all = LoadAllList();
    if (!recent || !all)
        reportStoreError();
}

void StoredDeclarations::NewDeclaration()
{
    m_form.disPrint();
    m_form.ClearForm();
}
