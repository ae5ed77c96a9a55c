#pragma once

#include "print/BothSidesSetting.h"

#include <QString>

#include <memory>

class DBClass;
class DataReport1;
class DeclarationModel;
class DeclarationPrinter;
class ReportPresenter;
class SettingsStore;
class StoredDeclarations;
class UserPrompt;

// The main window's print sequence without its widgets: the print button
// and the two print choices under it, the instruction sheet (printed on the
// back first) and the declaration (the front). Its state is the two flags
// of the declaration model, which the window follows
// (DeclarationModel::printStateChanged): printChoicesShown shows or hides
// the choices, canPrintFront enables the front's button. Hiding the choices
// from elsewhere is MainForm::disPrint.
class PrintSequence
{
public:
    // business answers for the stored declarations' store when it fails.
    PrintSequence(DeclarationModel& model, UserPrompt& prompt, StoredDeclarations& records, DBClass& business,
                  DeclarationPrinter& printer, ReportPresenter& presenter);
    ~PrintSequence();

    // Where the answer to the two-sided question is kept; without one it
    // lasts for this sequence's life.
    void setSettings(SettingsStore* store) { m_bothSides.setStore(store); }
    BothSidesSetting& bothSidesSetting() { return m_bothSides; }

    // The instruction sheet, created on first use.
    DataReport1& instructions();

    // Shows the choices when they are hidden, hides them when shown.
    void togglePrintChoices();

    // The print button: the declaration must be stored as shown; then both
    // sides in one job where the printer prints both sides and the clerk
    // wants it (asked once, then kept), else the back (when the clerk wants
    // it) and the front.
    void onPrintClicked();
    // The instruction sheet's choice: prints the back, tells the clerk to
    // turn the paper, then the front. A cancelled print dialog ends it there.
    // True when the front was printed too.
    bool printInstructions();
    // The declaration's choice: the front, when it may be printed. Its
    // permission ends once the clerk has printed it from the preview; true then.
    bool printFront();
    // Front and back on one sheet, one job, on a printer that prints both
    // sides: printed from the front's preview.
    void printBothSides();

    static QString saveFirstText();
    static QString askInstructionsText();
    static QString askBothSidesText();
    static QString instructionsMessage();

private:
    DeclarationModel& m_model;
    UserPrompt& m_prompt;
    StoredDeclarations& m_records;
    DBClass& m_business;
    DeclarationPrinter& m_printer;
    ReportPresenter& m_presenter;
    std::unique_ptr<DataReport1> m_instructions;
    BothSidesSetting m_bothSides;
};
