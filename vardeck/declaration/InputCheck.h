#pragma once

#include <QDate>
#include <QString>

class DeclarationModel;
class UserPrompt;

// The check a declaration passes before it is stored, changed, exported or
// printed. It reports the first kind of fault in a message, marks the faulty
// fields on the model and answers true or false.
class InputCheck
{
public:
    InputCheck(DeclarationModel& model, UserPrompt& prompt);

    // The whole check, its steps in order; the first that fails ends it.
    bool CheckInput();

    bool CheckRequired();
    bool checkNumbers();
    bool CheckExactLength(const QString& field, int length, const QString& caption);
    bool checkControlCharacters();
    bool checkEncodable();
    bool CheckAllMaxLength();
    bool CheckMaxLength(const QString& field);

    // Characters and check digit of a vehicle identification number; runs
    // before a declaration is added or modified.
    bool CheckVin(const QString& trimmedText, const QString& field);

    void MarkField(const QString& field);

    // The check characters of the buyer's document number: an identity
    // number for 身份证, a unified social credit code of 18 characters for an
    // organisation. A failing number is marked and the clerk asked whether to
    // store it all the same (old and foreign documents exist); true when it
    // passes or the clerk says yes.
    bool checkDocumentNumber(const QDate& today);
    // The same finding without a question: the message a program without a
    // window prints as a warning, empty when the number passes.
    static QString documentNumberFinding(const DeclarationModel& model, const QDate& today);
    static QString documentNumberQuestion();

    // A decimal number as a person writes it: spaces around, a sign, digits
    // with digit-group commas and at most one decimal point.
    static bool isNumber(const QString& text);
    // The check character of a 17-character VIN ('0'-'9' or 'X'); a null
    // character when the text is not 17 valid VIN characters.
    static QChar vinCheckCharacter(const QString& vin);

private:
    bool fail(const QString& message);

    DeclarationModel& m_model;
    UserPrompt& m_prompt;
};
