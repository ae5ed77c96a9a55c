/*
 * Holds the nine dealer values in box-index order in m_values and moves them to and from the
 * Enterprise table through EDBClass, showing every message through the UserPrompt it was given. A
 * window copies its boxes in with setValue, then calls save, modify or remove. save and modify run
 * checkInput, checkDeclarable and confirmTaxpayerNumber in turn, stop at the first refusal and
 * report the box to focus. Only when all three pass do the values reach the store in column order,
 * and m_storeRan records that, so reportStoreFailure shows a database error only after a store
 * call. m_currentDealerId names the row that modify and remove act on.
 */
#include "selvane/DealerEditor.h"

#include "common/DeclarationFields.h"
#include "platform/GbkCodec.h"
#include "platform/IdentityNumbers.h"
#include "platform/PlainText.h"
#include "platform/UserPrompt.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

int characterCount(const QString& text)
{
    // Counts code points, not UTF-16 units: a character outside the Basic Multilingual Plane is
    // two QChars but counts once here, so the length limits apply per character.
    return static_cast<int>(text.toUcs4().size());
}

// What converts to a number: digits with an optional sign, decimal point
// and exponent. A dash or a blank inside (0888-6666) is no number.
bool isNumber(const QString& text)
{
    // For example "123", "-4.5", ".5", "5." and "1e3" match, while "", "1-2" and "12 34" do not;
    // static so the pattern is compiled once.
    static const QRegularExpression number(u"^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"_s);
    return number.match(text).hasMatch();
}

} // namespace

// Built from each column's index in DealerColumns::all(); columnValues and setColumnValues both
// walk this list, so they agree on the order.
QList<int> DealerEditor::columnOrder()
{
    QList<int> order;
    for (const DealerColumn& c : DealerColumns::all())
        order.append(c.index);
    return order;
}

QString DealerEditor::missingDealerText()
{
    return u"该企业已不存在，没有修改任何信息！"_s;
}

DealerEditor::DealerEditor(const StoreLocation& dealers, UserPrompt& prompt)
    : m_prompt(prompt), m_db(std::make_unique<EDBClass>(dealers, &prompt))
{
    // Every index below FieldCount exists from the start, so at() and operator[] on m_values stay
    // in range.
    for (int i = 0; i < FieldCount; ++i)
        m_values.append(QString());
}

void DealerEditor::setValue(int index, const QString& text)
{
    // An index outside 0..FieldCount-1 is ignored rather than growing the list.
    if (index >= 0 && index < FieldCount)
        m_values[index] = text;
}

QStringList DealerEditor::columnValues() const
{
    QStringList out;
    for (int index : columnOrder())
        out.append(m_values.at(index));
    return out;
}

void DealerEditor::setColumnValues(const QStringList& values)
{
    const QList<int> order = columnOrder();
    for (int i = 0; i < order.size(); ++i)
        setValue(order.at(i), values.value(i));
}

bool DealerEditor::reportOpenFailure()
{
    // Shows an error only when not connected; the caller carries on either way.
    if (m_db->isConnected())
        return true;
    m_prompt.error(m_db->connectionError());
    return false;
}

void DealerEditor::showDealer(const QString& id)
{
    std::optional<RecordSet> rs;
    // The literal "qu" asks for the row with the highest ID.
    if (id == u"qu"_s) {
        rs = m_db->SelectRec(u"Select top 1 * From Enterprise order by ID desc"_s);
    } else {
        bool isKey = false;
        // Decimal text is bound as an integer; anything else is bound as the text itself.
        const qint64 key = id.toLongLong(&isKey);
        rs =
            m_db->SelectRec(u"Select * From Enterprise where ID=?"_s, {isKey ? QVariant(key) : QVariant(id)});
    }
    // A failed query and an empty result are treated alike: the values are cleared and
    // m_currentDealerId keeps its old value.
    if (!rs || rs->atEnd()) {
        for (QString& v : m_values)
            v.clear();
        return;
    }
    for (const DealerColumn& c : DealerColumns::all())
        m_values[c.index] = rs->text(c.column);
    m_currentDealerId = rs->value(u"ID"_s).toLongLong();
}

QList<DealerEditor::NameItem> DealerEditor::dealerNames()
{
    QList<NameItem> items;
    std::optional<RecordSet> rs = m_db->SelectRec(u"Select * From Enterprise order by ID desc"_s);
    // A failed query gives an empty list.
    if (!rs)
        return items;
    for (; !rs->atEnd(); rs->moveNext())
        items.append({rs->text(u"name"_s), rs->value(u"ID"_s).toLongLong()});
    return items;
}

bool DealerEditor::checkInput(int* focusIndex)
{
    // Shared exit: warns, points the caller at a box and returns false, so each check can simply
    // return it.
    auto refuse = [&](const QString& text, int index) {
        m_prompt.warning(text);
        if (focusIndex)
            *focusIndex = index;
        return false;
    };
    if (focusIndex)
        *focusIndex = -1;
    // A value of blanks only counts as empty; this refusal names no box (-1) because it covers
    // them all.
    for (const QString& v : m_values) {
        if (v.trimmed().isEmpty())
            return refuse(u"请将信息填写完整后再保存！"_s, -1);
    }
    // The checks run in this order and only the first failure is shown: an empty box is reported
    // even when box 2 is not a number as well.
    if (!isNumber(m_values.at(2).trimmed()))
        return refuse(u"企业电话必须是数字！"_s, 2);
    if (characterCount(m_values.at(3).trimmed()) < 15)
        return refuse(u"纳税人识别号必须大于等于15位！"_s, 3);
    if (characterCount(m_values.at(4).trimmed()) != 9)
        return refuse(u"主管税务机关代码必须为9位！"_s, 4);
    return true;
}

bool DealerEditor::checkFieldLengths(int* focusIndex)
{
    if (focusIndex)
        *focusIndex = -1;
    for (const Field& f : fields()) {
        // Compared untrimmed, unlike checkInput, so blanks at the ends count toward maxLength.
        if (characterCount(m_values.at(f.index)) <= f.maxLength)
            continue;
        QString label = f.label;
        label.chop(1); // the colon
        m_prompt.warning(u"%1不能超过%2个字符！"_s.arg(label).arg(f.maxLength));
        if (focusIndex)
            *focusIndex = f.index;
        return false;
    }
    return true;
}

int DealerEditor::declarationLimit(int index)
{
    // An unknown box index has no column and therefore no limit.
    const DealerColumn* column = DealerColumns::byIndex(index);
    if (!column)
        return 0;
    for (const DeclarationFields::DealerField& d : DeclarationFields::dealerFields()) {
        // Column names match ignoring case; the first match decides the limit.
        if (d.column.compare(column->column, Qt::CaseInsensitive) == 0)
            return DeclarationFields::field(d.name)->limit;
    }
    return 0;
}

bool DealerEditor::checkDeclarable(int* focusIndex)
{
    auto refuse = [&](const QString& text, int index) {
        m_prompt.warning(text);
        if (focusIndex)
            *focusIndex = index;
        return false;
    };
    if (focusIndex)
        *focusIndex = -1;
    for (const Field& f : fields()) {
        const QString value = m_values.at(f.index);
        QString label = f.label;
        label.chop(1); // the colon
        // Every value reaches the declaration, its file or the invoice
        // software's matching as GBK text without control characters.
        const qsizetype at = PlainText::controlCharacterAt(value);
        if (at >= 0) {
            return refuse(PlainText::controlCharacterText(label, value.at(at)), f.index);
        }
        const QString unencodable = GbkCodec::unencodableCharacters(value);
        if (!unencodable.isEmpty()) {
            return refuse(PlainText::unencodableText(label, unencodable), f.index);
        }
        const int limit = declarationLimit(f.index);
        // A limit of 0 means no declaration field takes this column, so only the control-character
        // and GBK tests apply. The limit is in GBK bytes: a Chinese character takes two, so a
        // limit of 20 holds 10 of them.
        if (limit > 0 && GbkCodec::byteCount(value) > limit) {
            return refuse(PlainText::tooLongText(label, limit), f.index);
        }
    }
    return true;
}

QString DealerEditor::taxpayerNumberFinding() const
{
    const QString number = m_values.at(3).trimmed();
    // A number of any other length passes untested; an 18-character one passes when either the
    // credit-code or the identity-number check succeeds, the latter judged against today's date.
    if (number.size() != 18 || IdentityNumbers::isValidCreditCode(number) ||
        IdentityNumbers::isValidIdentityNumber(number, QDate::currentDate()))
        return QString();
    return u"纳税人识别号校验未通过，请核对。"_s;
}

QString DealerEditor::taxpayerNumberQuestion()
{
    return u"纳税人识别号校验未通过，请核对。是否仍然保存？"_s;
}

bool DealerEditor::confirmTaxpayerNumber(int* focusIndex)
{
    // The question is asked only for a failing number; a No sends focus to box 3.
    if (taxpayerNumberFinding().isEmpty() || m_prompt.askCautiously(taxpayerNumberQuestion()))
        return true;
    if (focusIndex)
        *focusIndex = 3;
    return false;
}

bool DealerEditor::addDealer(int* focusIndex, qint64* newId)
{
    // Reset first so that a refusal by any check leaves reportStoreFailure silent.
    m_storeRan = false;
    if (!checkInput(focusIndex) || !checkDeclarable(focusIndex) || !confirmTaxpayerNumber(focusIndex))
        return false;
    m_storeRan = true;
    const QStringList v = columnValues();
    // v[0]..v[8] follow columnOrder; newId is handed on to SetIniData as given.
    return m_db->SetIniData(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], newId);
}

bool DealerEditor::modifyDealer(int* focusIndex)
{
    m_storeRan = false;
    if (!checkInput(focusIndex) || !checkDeclarable(focusIndex) || !confirmTaxpayerNumber(focusIndex))
        return false;
    m_storeRan = true;
    const QStringList v = columnValues();
    // The update targets m_currentDealerId, which none of the nine values carries.
    return m_db->ModifyIniData(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], m_currentDealerId);
}

void DealerEditor::reportStoreFailure()
{
    // Only the Failed outcome shows the database's text; other outcomes have shown their own
    // messages or need none.
    if (m_storeRan && m_db->lastIniOutcome() == EDBClass::IniOutcome::Failed)
        m_prompt.error(m_db->GetErrInfo());
}

bool DealerEditor::save(int* focusIndex)
{
    if (!addDealer(focusIndex)) {
        reportStoreFailure();
        return false;
    }
    m_prompt.information(u"添加成功！"_s);
    return true;
}

bool DealerEditor::modify(int* focusIndex)
{
    if (!modifyDealer(focusIndex)) {
        reportStoreFailure();
        return false;
    }
    // Someone deleted the dealer meanwhile, or there was none to begin with.
    if (m_db->lastIniOutcome() == EDBClass::IniOutcome::NoSuchRow)
        m_prompt.warning(missingDealerText());
    else
        m_prompt.information(u"修改成功！"_s);
    // Returns true even when the row was missing, so the window refills its list and drops the
    // vanished name.
    return true;
}

bool DealerEditor::remove()
{
    // Answering No changes nothing and returns false, so the window skips its refresh.
    if (!m_prompt.askCautiously(u"是否要删除当前企业！"_s))
        return false;
    // DeleteRec reports failure as non-empty text rather than a flag.
    const QString error = m_db->DeleteRec(u"Enterprise"_s, u"ID"_s, m_currentDealerId);
    if (!error.isEmpty())
        m_prompt.error(error);
    // Whether or not the delete worked, the newest dealer is loaded; with no dealer left the
    // values are emptied.
    showDealer(u"qu"_s);
    return true;
}
