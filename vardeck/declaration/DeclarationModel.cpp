#include "declaration/DeclarationModel.h"

#include "common/DeclarationFields.h"

using namespace Qt::Literals::StringLiterals;

namespace {
const QString kFkfs = u"fkfs"_s;
const QString kKhyh = u"khyh"_s;
const QString kZh = u"zh"_s;
const QString kCard = u"nsrzjzlmc"_s;

bool isTextField(const QString& name)
{
    const DeclarationFields::Field* f = DeclarationFields::field(name);
    return f && f->isText();
}

bool isListField(const QString& name)
{
    const DeclarationFields::Field* f = DeclarationFields::field(name);
    return f && f->isList();
}
} // namespace

DeclarationModel::DeclarationModel(QObject* parent) : QObject(parent)
{
    for (const DeclarationFields::Field& f : DeclarationFields::fields()) {
        if (f.isText())
            m_texts.insert(f.name, QString());
        else if (f.isList())
            m_listIndex.insert(f.name, -1);
    }
}

QString DeclarationModel::text(const QString& name) const
{
    return m_texts.value(name);
}

void DeclarationModel::setText(const QString& name, const QString& text)
{
    if (!isTextField(name))
        return;
    QString& slot = m_texts[name];
    if (slot == text && !slot.isNull())
        return;
    slot = text.isNull() ? QString(u""_s) : text;
    emit textChanged(name);
}

void DeclarationModel::setInvoiceDate(const QDate& date)
{
    if (date == m_invoiceDate)
        return;
    m_invoiceDate = date;
    emit invoiceDateChanged();
}

QStringList DeclarationModel::listItems(const QString& name) const
{
    return DeclarationFields::listItems(name);
}

int DeclarationModel::listIndex(const QString& name) const
{
    return m_listIndex.value(name, -1);
}

void DeclarationModel::setListIndex(const QString& name, int index)
{
    if (!isListField(name))
        return;
    if (index < -1 || index >= listItems(name).size())
        return;
    if (m_listIndex.value(name, -1) == index)
        return;
    m_listIndex[name] = index;
    emit listChanged(name);
    if (name == kFkfs)
        applyPaymentRule();
}

QString DeclarationModel::listText(const QString& name) const
{
    const int index = listIndex(name);
    const QStringList items = listItems(name);
    return index >= 0 && index < items.size() ? items.at(index) : QString();
}

bool DeclarationModel::selectListText(const QString& name, const QString& text)
{
    const int index = listItems(name).indexOf(text);
    if (index < 0)
        return false;
    setListIndex(name, index);
    return true;
}

int DeclarationModel::cardCode() const
{
    return DeclarationFields::cardCode(listText(kCard));
}

bool DeclarationModel::selectCardCode(int code)
{
    const QString text = DeclarationFields::cardText(code);
    return !text.isEmpty() && selectListText(kCard, text);
}

void DeclarationModel::fillLists()
{
    // Emptying and refilling a list selects nothing first, then the first item,
    // so the payment rule runs as it does when the window fills its lists.
    for (auto it = m_listIndex.begin(); it != m_listIndex.end(); ++it)
        it.value() = -1;
    for (const QString& name : {u"cmbCarType"_s, u"zzssl"_s, kCard, kFkfs})
        setListIndex(name, 0);
    selectPreferredRate();
}

void DeclarationModel::setPreferredRate(const QString& rate)
{
    if (!listItems(u"zzssl"_s).contains(rate) || rate == m_preferredRate)
        return;
    m_preferredRate = rate;
    emit preferredRateChanged(rate);
}

void DeclarationModel::restorePreferredRate(const QString& rate)
{
    // A stored rate that is no longer an item is forgotten.
    m_preferredRate = listItems(u"zzssl"_s).contains(rate) ? rate : QString();
}

void DeclarationModel::selectPreferredRate()
{
    if (!m_preferredRate.isEmpty())
        selectListText(u"zzssl"_s, m_preferredRate);
}

bool DeclarationModel::isBankTransfer() const
{
    return listText(kFkfs) == DeclarationFields::payTypeBankTransfer();
}

void DeclarationModel::applyPaymentRule()
{
    const bool bank = isBankTransfer();
    if (!bank) {
        setText(kKhyh, QString());
        setText(kZh, QString());
    }
    if (bank != m_bankFieldsVisible) {
        m_bankFieldsVisible = bank;
        emit bankFieldsVisibleChanged(bank);
    }
}

void DeclarationModel::setMark(const QString& name, Mark mark)
{
    if (m_marks.value(name, Mark::None) == mark) {
        // A field marked again is painted again (its focus colour may have
        // replaced the mark in between).
        emit markChanged(name);
        return;
    }
    if (mark == Mark::None)
        m_marks.remove(name);
    else
        m_marks.insert(name, mark);
    emit markChanged(name);
}

void DeclarationModel::clearMarks()
{
    const QStringList names = m_marks.keys();
    m_marks.clear();
    for (const QString& name : names)
        emit markChanged(name);
}

QStringList DeclarationModel::markedFields() const
{
    QStringList out;
    for (const DeclarationFields::Field* f : DeclarationFields::inWindowOrder()) {
        if (m_marks.value(f->name, Mark::None) == Mark::Fault)
            out.append(f->name);
    }
    return out;
}

void DeclarationModel::setCurRecId(qint64 id)
{
    if (id == m_curRecId)
        return;
    m_curRecId = id;
    emit curRecIdChanged();
}

void DeclarationModel::setPeriod(const QDate& start, const QDate& end)
{
    m_startDate = start;
    m_endDate = end;
    emit periodChanged();
}

void DeclarationModel::setCanPrintFront(bool on)
{
    if (on == m_canPrintFront)
        return;
    m_canPrintFront = on;
    emit printStateChanged();
}

void DeclarationModel::setPrintChoicesShown(bool on)
{
    if (on == m_printChoicesShown)
        return;
    m_printChoicesShown = on;
    emit printStateChanged();
}

void DeclarationModel::setInitialTexts()
{
    for (const DeclarationFields::Field& f : DeclarationFields::fields()) {
        if (f.kind == DeclarationFields::Kind::Text || f.isHidden())
            setText(f.name, QString());
    }
    setText(u"dw"_s, u"0"_s);
    setText(u"scqymc"_s, u" "_s);
    setText(u"zypz"_s, u" "_s);
}

void DeclarationModel::clearDeclarationFields()
{
    for (const DeclarationFields::Field& f : DeclarationFields::fields()) {
        if (f.isText() && !f.isDealer())
            setText(f.name, QString());
    }
}

void DeclarationModel::clearForm(const QDate& today)
{
    clearDeclarationFields();
    setInvoiceDate(today);
    setPeriod(today, today);
    emit queryCleared();
    setCurRecId(0);
    // A new declaration starts on the clerk's rate, not on the one of the
    // declaration shown before.
    selectPreferredRate();
    setUnedited();
}

namespace {
QHash<QString, QString> typedTexts(const QHash<QString, QString>& texts)
{
    QHash<QString, QString> out;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        const DeclarationFields::Field* f = DeclarationFields::field(it.key());
        if (f && !f->isDealer())
            out.insert(it.key(), it.value());
    }
    return out;
}
} // namespace

bool DeclarationModel::isEdited() const
{
    return m_invoiceDate != m_uneditedDate || m_listIndex != m_uneditedLists ||
           typedTexts(m_texts) != m_uneditedTexts;
}

void DeclarationModel::setUnedited()
{
    m_uneditedTexts = typedTexts(m_texts);
    m_uneditedLists = m_listIndex;
    m_uneditedDate = m_invoiceDate;
}

void DeclarationModel::setDealer(const QHash<QString, QString>& dealerColumns)
{
    // Column names compare without regard to case, as the database does.
    QHash<QString, QString> byLowerName;
    for (auto it = dealerColumns.cbegin(); it != dealerColumns.cend(); ++it)
        byLowerName.insert(it.key().toLower(), it.value());
    for (const DeclarationFields::DealerField& d : DeclarationFields::dealerFields())
        setText(d.name, byLowerName.value(d.column.toLower()));
}

void DeclarationModel::requestFocus(const QString& name, bool selectAll)
{
    emit focusRequested(name, selectAll);
}

void DeclarationModel::requestMarkReset()
{
    emit markResetRequested();
}
