#include "declaration/FormBinding.h"

#include "common/CommonClass.h"
#include "common/DeclarationFields.h"
#include "declaration/DeclarationModel.h"
#include "declaration/InputCheck.h"
#include "declaration/ReportLabelSink.h"
#include "platform/PlainText.h"

using namespace Qt::Literals::StringLiterals;

FormBinding::FormBinding(DeclarationModel& model, const CommonClass& common)
    : m_model(model), m_common(common)
{
}

QString FormBinding::payloadText(const QString& typed)
{
    QString t = typed;
    t.remove(u'\n');
    t.remove(u'\r');
    return PlainText::trimBlanks(t).toUpper();
}

QString FormBinding::formatAmount(const QString& text)
{
    if (!InputCheck::isNumber(text))
        return text;
    QString t = PlainText::trimBlanks(text);
    t.remove(u',');
    bool negative = false;
    if (t.startsWith(u'+') || t.startsWith(u'-')) {
        negative = t.startsWith(u'-');
        t.remove(0, 1);
    }
    const qsizetype point = t.indexOf(u'.');
    QString whole = point < 0 ? t : t.left(point);
    QString fraction = point < 0 ? QString() : t.mid(point + 1);
    fraction = QString(fraction + u"000"_s).left(3);

    // Work on the decimal digits themselves so 1.005 rounds as written.
    QString digits = QString(whole + fraction.left(2));
    if (fraction.at(2) >= u'5') {
        int i = int(digits.size()) - 1;
        for (; i >= 0; --i) {
            if (digits.at(i) == u'9') {
                digits[i] = u'0';
            } else {
                digits[i] = QChar(char16_t(digits.at(i).unicode() + 1));
                break;
            }
        }
        if (i < 0)
            digits.prepend(u'1');
    }
    QString intPart = digits.left(digits.size() - 2);
    while (intPart.size() > 1 && intPart.startsWith(u'0'))
        intPart.remove(0, 1);
    if (intPart.isEmpty())
        intPart = u"0"_s;
    const QString result = intPart + u'.' + digits.right(2);
    const bool zero = result == u"0.00"_s;
    return negative && !zero ? u'-' + result : result;
}

QString FormBinding::BuildEncodeFromForm() const
{
    const FieldNameList names = m_common.FieldNames();
    QStringList values;
    for (int i = 1; i <= names.upperBound(); ++i) {
        const QString name = names(i);
        const DeclarationFields::Field* f = DeclarationFields::field(name);
        QString value;
        if (!f) {
            value = QString();
        } else if (f->kind == DeclarationFields::Kind::Date) {
            value = m_model.invoiceDate().toString(u"yyyyMMdd"_s);
        } else if (name == u"nsrzjzlmc"_s) {
            const int code = m_model.cardCode();
            value = code ? QString::number(code) : QString();
        } else if (f->isList()) {
            value = m_model.listText(name);
        } else {
            value = payloadText(m_model.text(name));
            if (name == u"jshj"_s)
                value = formatAmount(value);
        }
        values.append(value);
    }
    return values.join(u'\n');
}

void FormBinding::FillFormFromXML(const QString& xmlDoc, ReportLabelSink* report) const
{
    // No document (a payload that did not decode) fills nothing, lists included.
    if (PlainText::trimBlanks(xmlDoc).isEmpty())
        return;
    for (const DeclarationFields::Field* f : DeclarationFields::inWindowOrder()) {
        const std::optional<QString> found = m_common.GetXMLFieldValue(f->name, xmlDoc, 1);
        if (!found) {
            // A list shows the document's own value: an empty one is no
            // selection, never the item of the declaration shown before, which
            // a later modify would store as this declaration's.
            if (f->isList())
                m_model.setListIndex(f->name, -1);
            continue;
        }
        const QString& value = *found;
        if (f->isText()) {
            const DeclarationFields::DealerField* dealer = DeclarationFields::dealerField(f->name);
            if (!dealer || !dealer->keepsWindowText)
                m_model.setText(f->name, value);
        } else if (f->kind == DeclarationFields::Kind::Date) {
            const QDate date(value.left(4).toInt(), value.mid(4, 2).toInt(), value.right(2).toInt());
            // Documents made by the system always hold a valid date; anything
            // else leaves the date as it was.
            if (value.size() == 8 && date.isValid())
                m_model.setInvoiceDate(date);
        } else if (f->name == u"nsrzjzlmc"_s) {
            bool ok = false;
            const double code = PlainText::trimBlanks(value).toDouble(&ok);
            const bool known = ok && code >= 0 && code < 1000 && code == double(int(code)) &&
                               m_model.selectCardCode(int(code));
            if (!known)
                m_model.setListIndex(f->name, -1);
        } else if (f->isList()) {
            if (!m_model.selectListText(f->name, PlainText::trimBlanks(value)))
                m_model.setListIndex(f->name, -1);
        }
        if (report)
            report->SetReportLabel(f->name, value);
    }
}
