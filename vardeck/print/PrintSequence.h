#pragma once

#include <QObject>
#include <QString>

#include <memory>

class DataReport1;
class DeclarationPrinter;
class MainForm;
class ReportPresenter;

// The main window's print sequence without its widgets: the print button
// Image100 and the two print choices under it, P_sb (the instruction sheet,
// printed on the back first) and p_sbb (the declaration on the front). The
// two flags live on the declaration model (CanPrintFront, which also picks
// p_sbb's enabled or disabled picture, and PrintChoicesShown); whether the
// two choices are on screen lives here, for the window to follow.
class PrintSequence : public QObject
{
    Q_OBJECT

public:
    PrintSequence(MainForm& form, DeclarationPrinter& printer, ReportPresenter& presenter,
                  QObject* parent = nullptr);
    ~PrintSequence() override;

    bool choicesVisible() const { return m_choicesVisible; }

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

    // Whether a stored declaration holds exactly the window's payload. ok is
    // false when the store could not be asked.
    bool EncodeExists(bool* ok = nullptr);

    static QString saveFirstText();
    static QString askInstructionsText();
    static QString instructionsMessage();

signals:
    // P_sb and p_sbb are to be shown or hidden.
    void choicesChanged();

private:
    void setChoicesVisible(bool visible);

    MainForm& m_form;
    DeclarationPrinter& m_printer;
    ReportPresenter& m_presenter;
    std::unique_ptr<DataReport1> m_instructions;
    bool m_choicesVisible = false;
};
