#pragma once

#include "CommonClass.h"
#include "DeclarationModel.h"
#include "FormBinding.h"
#include "InputCheck.h"

#include <QString>

class Clock;
class DBClass;
class EDBClass;
class ReportLabelSink;
class UserPrompt;

// The main window's declaration without its widgets: opening for the current
// dealer, the input check, the binding and (through the classes that build on
// it) the record commands. The window and vardeck-cli both drive this class.
class MainForm
{
public:
    MainForm(qint64 enterpriseId, DBClass& business, EDBClass& enterprises, UserPrompt& prompt,
             const Clock& clock);
    ~MainForm();

    DeclarationModel& model() { return m_model; }
    const DeclarationModel& model() const { return m_model; }
    const CommonClass& common() const { return m_common; }
    qint64 enterpriseId() const { return m_enterpriseId; }
    DBClass& business() { return m_business; }
    EDBClass& enterprises() { return m_enterprises; }
    UserPrompt& prompt() { return m_prompt; }
    const Clock& clock() const { return m_clock; }

    // The report that receives the values a document fills in; none until
    // printing has made one.
    void setReport(ReportLabelSink* report) { m_report = report; }
    ReportLabelSink* report() const { return m_report; }

    // What the window does when it opens (lists, dates, the dealer's fields,
    // the print flags). The declaration lists are loaded by the record commands.
    void Open();
    // Reads the current dealer's row into the six dealer fields; false (the
    // fields stay as they are) when there is no such row.
    bool LoadDealer();

    bool CheckInput();
    bool CheckVin();
    QString BuildEncodeFromForm() const;
    void FillFormFromXML(const QString& xmlDoc);

    void ClearForm();
    void ClearDeclarationFields();

private:
    qint64 m_enterpriseId;
    DBClass& m_business;
    EDBClass& m_enterprises;
    UserPrompt& m_prompt;
    const Clock& m_clock;
    CommonClass m_common;
    DeclarationModel m_model;
    InputCheck m_check;
    FormBinding m_binding;
    ReportLabelSink* m_report = nullptr;
};
