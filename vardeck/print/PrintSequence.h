#pragma once

#include <QString>

#include <memory>

class DataReport1;
class DeclarationPrinter;
class MainForm;
class ReportPresenter;

// The main window's print sequence without its widgets: the print button
// Image100 and the two print choices under it, P_sb (the instruction sheet,
// printed on the back first) and p_sbb (the declaration on the front). Its
// state is the two flags of the declaration model, which the window follows
// (DeclarationModel::printStateChanged): PrintChoicesShown shows or hides
// P_sb and p_sbb, CanPrintFront gives p_sbb its enabled or disabled picture.
class PrintSequence
{
public:
    PrintSequence(MainForm& form, DeclarationPrinter& printer, ReportPresenter& presenter);
    ~PrintSequence();

    // The instruction sheet, created on first use.
    DataReport1& instructions();

    // Hides the print choices; the front keeps its permission.
    void disPrint();
    // Shows the choices when they are hidden, hides them when shown.
    void TogglePrintChoices();
    // Prints the back, tells the clerk to turn the paper, then the front.
    void PrintInstructions();

    void Image100_Click();
    void P_sb_Click() { PrintInstructions(); }
    void p_sbb_Click();


    static QString saveFirstText();
    static QString askInstructionsText();
    static QString instructionsMessage();

private:
    MainForm& m_form;
    DeclarationPrinter& m_printer;
    ReportPresenter& m_presenter;
    std::unique_ptr<DataReport1> m_instructions;
};
