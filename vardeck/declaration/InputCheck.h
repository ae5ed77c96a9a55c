#pragma once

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
