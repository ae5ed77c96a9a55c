#include "declaration/InputCheck.h"

#include "common/DeclarationFields.h"
#include "declaration/DeclarationModel.h"
#include "declaration/FormBinding.h"
#include "platform/GbkCodec.h"
#include "platform/IdentityNumbers.h"
#include "platform/PlainText.h"
#include "platform/UserPrompt.h"

using namespace Qt::Literals::StringLiterals;

namespace {
const QString kJshj = u"jshj"_s;
const QString kDw = u"dw"_s;
const QString kKhyh = u"khyh"_s;
const QString kZh = u"zh"_s;
const QString kSfzhm = u"sfzhm"_s;
// How the messages name the fields marked as faulty.
const QString kMarked = u"黄色背景"_s;
constexpr int kIdentityCardCode = 10;
constexpr int kOrganisationCardCode = 90;

bool isBlank(const QString& text)
{
    return PlainText::trimBlanks(text).isEmpty();
}

int vinValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    // Transliteration of the letters; I, O and Q are not used in a VIN.
    static const int letters[26] = {1, 2,  3, 4,  5, 6, 7, 8, -1, 1, 2, 3, 4,
                                    5, -1, 7, -1, 9, 2, 3, 4, 5,  6, 7, 8, 9};
    if (c >= u'A' && c <= u'Z')
        return letters[c.unicode() - u'A'];
    return -1;
}
} // namespace

InputCheck::InputCheck(DeclarationModel& model, UserPrompt& prompt) : m_model(model), m_prompt(prompt) {}

bool InputCheck::isNumber(const QString& text)
{
    const QString t = PlainText::trimBlanks(text);
    qsizetype i = 0;
    if (i < t.size() && (t.at(i) == u'+' || t.at(i) == u'-'))
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c >= u'0' && c <= u'9') {
            digits = true;
        } else if (c == u'.' && !point) {
            point = true;
        } else if (c == u',' && !point) {
            // digit-group separator, only in the whole part
        } else {
            return false;
        }
    }
    return digits;
}

QChar InputCheck::vinCheckCharacter(const QString& vin)
{
    static const int weights[17] = {8, 7, 6, 5, 4, 3, 2, 10, 0, 9, 8, 7, 6, 5, 4, 3, 2};
    if (vin.size() != 17)
        return {};
    int sum = 0;
    for (int i = 0; i < 17; ++i) {
        const int v = vinValue(vin.at(i));
        if (v < 0)
            return {};
        sum += v * weights[i];
    }
    const int rest = sum % 11;
    return rest == 10 ? QChar(u'X') : QChar(char16_t(u'0' + rest));
}

void InputCheck::MarkField(const QString& field)
{
    m_model.setMark(field, DeclarationModel::Mark::Fault);
}

bool InputCheck::fail(const QString& message)
{
    m_prompt.warning(message);
    // The marks last five seconds from when the clerk has read the message.
    m_model.requestMarkReset();
    return false;
}

bool InputCheck::CheckInput()
{
    return CheckRequired() && checkNumbers() && CheckExactLength(u"cjhm"_s, 17, u"车辆识别代号"_s) &&
           checkControlCharacters() && checkEncodable() && CheckAllMaxLength();
}

bool InputCheck::CheckRequired()
{
    bool marked = false;
    if (m_model.isBankTransfer() && (isBlank(m_model.text(kKhyh)) || isBlank(m_model.text(kZh)))) {
        MarkField(kKhyh);
        MarkField(kZh);
        marked = true;
    }
    for (const DeclarationFields::Field& f : DeclarationFields::fields()) {
        if (f.requiredClass != 'Y' || !f.requiredEnforced)
            continue;
        const bool blank = f.isText()   ? isBlank(m_model.text(f.name))
                           : f.isList() ? isBlank(m_model.listText(f.name))
                                        : false; // the date always holds a date
        if (blank) {
            MarkField(f.name);
            marked = true;
        }
    }
    return marked ? fail(u"黄色背景为必填项！"_s) : true;
}

bool InputCheck::checkNumbers()
{
    const bool amountFaulty = !isNumber(m_model.text(kJshj));
    if (amountFaulty)
        MarkField(kJshj);
    // A tonnage that is not a number is corrected, never a fault.
    if (!isNumber(m_model.text(kDw))) {
        m_model.setText(kDw, u"0"_s);
        m_model.setMark(kDw, DeclarationModel::Mark::Corrected);
    }
    return amountFaulty ? fail(u"黄色背景必须为数字！"_s) : true;
}

bool InputCheck::CheckExactLength(const QString& field, int length, const QString& caption)
{
    if (PlainText::trimBlanks(m_model.text(field)).size() == length)
        return true;
    MarkField(field);
    return fail(caption + u"长度要等于"_s + QString::number(length) + u"位！"_s);
}

bool InputCheck::checkControlCharacters()
{
    // The payload is framed and split by control characters, and NUL hides
    // what follows it from the store's searches. Line breaks are let through:
    // the form's values drop them.
    for (const DeclarationFields::Field* f : DeclarationFields::textFieldsInWindowOrder()) {
        const QString text = m_model.text(f->name);
        const qsizetype at = PlainText::controlCharacterAt(text, true);
        if (at < 0)
            continue;
        MarkField(f->name);
        return fail(PlainText::controlCharacterText(kMarked, text.at(at)));
    }
    return true;
}

bool InputCheck::checkEncodable()
{
    // The barcode and the files carry GBK: a character GBK cannot hold would
    // reach the tax office as "?", so it is refused here.
    for (const DeclarationFields::Field* f : DeclarationFields::textFieldsInWindowOrder()) {
        const QString bad = GbkCodec::unencodableCharacters(m_model.text(f->name));
        if (bad.isEmpty())
            continue;
        MarkField(f->name);
        return fail(PlainText::unencodableText(kMarked, bad));
    }
    return true;
}

bool InputCheck::CheckAllMaxLength()
{
    for (const DeclarationFields::Field* f : DeclarationFields::textFieldsInWindowOrder()) {
        if (!CheckMaxLength(f->name))
            return false;
    }
    return true;
}

bool InputCheck::CheckMaxLength(const QString& field)
{
    const DeclarationFields::Field* f = DeclarationFields::field(field);
    if (!f || f->limit == 0)
        return true;
    // The amount is stored and printed as #0.00: its limit holds for that.
    const QString text =
        field == kJshj ? FormBinding::formatAmount(m_model.text(field)) : m_model.text(field);
    if (GbkCodec::byteCount(text) <= f->limit)
        return true;
    MarkField(field);
    return fail(PlainText::tooLongText(QString(), f->limit));
}

bool InputCheck::CheckVin(const QString& trimmedText, const QString& field)
{
    const QChar check = vinCheckCharacter(trimmedText);
    if (!check.isNull() && trimmedText.at(8) == check)
        return true;
    m_model.requestFocus(field, true);
    m_prompt.error(u"车辆识别代号校验未通过!"_s);
    // The field keeps the focus but shows the normal colour.
    m_model.setMark(field, DeclarationModel::Mark::None);
    return false;
}

QString InputCheck::documentNumberQuestion()
{
    return u"证件号码校验未通过，请核对。是否仍然保存？"_s;
}

QString InputCheck::documentNumberFinding(const DeclarationModel& model, const QDate& today)
{
    const QString number = PlainText::trimBlanks(model.text(kSfzhm));
    bool passes = true;
    switch (model.cardCode()) {
    case kIdentityCardCode:
        passes = number.isEmpty() || IdentityNumbers::isAcceptableIdentityNumber(number, today);
        break;
    case kOrganisationCardCode:
        // Only the 18-character code carries a check character here; the
        // older 9-character organisation codes are let through.
        passes = number.size() != 18 || IdentityNumbers::isValidCreditCode(number);
        break;
    default:
        break;
    }
    return passes ? QString() : u"证件号码校验未通过，请核对。"_s;
}

bool InputCheck::checkDocumentNumber(const QDate& today)
{
    if (documentNumberFinding(m_model, today).isEmpty())
        return true;
    MarkField(kSfzhm);
    m_model.requestFocus(kSfzhm, true);
    const bool save = m_prompt.askCautiously(documentNumberQuestion());
    // As for a fault: the mark lasts five seconds from the answer.
    m_model.requestMarkReset();
    return save;
}
