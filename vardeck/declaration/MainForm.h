#pragma once

#include "common/CommonClass.h"
#include "declaration/DeclarationModel.h"
#include "declaration/FormBinding.h"
#include "declaration/InputCheck.h"
#include "declaration/StoredDeclarations.h"
#include "declaration/XmlFileExport.h"

#include <QString>

class Clock;
class DBClass;
class EDBClass;
class FileChooser;
class OwnerChooser;
class ReportLabelSink;
class UserPrompt;

// The main window's declaration without its widgets: opening for the current
// dealer, the input check, the binding, the stored declarations (records())
// and the export. The window and vardeck-cli both drive this class.
class MainForm
{
public:
    MainForm(qint64 dealerId, DBClass& business, EDBClass& dealers, UserPrompt& prompt, const Clock& clock);
    ~MainForm();

    DeclarationModel& model() { return m_model; }
    const DeclarationModel& model() const { return m_model; }
    const CommonClass& common() const { return m_common; }
    qint64 dealerId() const { return m_dealerId; }

    // The report that receives the values a document fills in; none until
    // printing has made one.
    void setReport(ReportLabelSink* report) { m_binding.setReport(report); }
    ReportLabelSink* report() const { return m_binding.report(); }

    // The dialogs the record commands and the export open; the window passes
    // its own, tests and vardeck-cli theirs.
    void setOwnerChooser(OwnerChooser* chooser) { m_records.setOwnerChooser(chooser); }
    void setFileChooser(FileChooser* chooser) { m_export.setFileChooser(chooser); }

    // The declaration lists and the add, modify, delete, refresh, new and
    // query commands.
    StoredDeclarations& records() { return m_records; }
    const StoredDeclarations& records() const { return m_records; }

    bool ExportXMLFile() { return m_export.ExportXMLFile(); }
    const XmlFileExport& xmlExport() const { return m_export; }

    InputCheck& check() { return m_check; }
    const FormBinding& binding() const { return m_binding; }

    // Hides the two print choices; the record commands run it first.
    void disPrint() { m_model.setPrintChoicesShown(false); }

    // What the window does when it opens (lists, the declaration lists, dates,
    // the dealer's fields, the print flags).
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
    qint64 m_dealerId;
    DBClass& m_business;
    EDBClass& m_dealers;
    UserPrompt& m_prompt;
    const Clock& m_clock;
    CommonClass m_common;
    DeclarationModel m_model;
    InputCheck m_check;
    FormBinding m_binding;
    StoredDeclarations m_records{m_business, m_dealerId, m_model, m_check, m_binding, m_prompt, m_clock};
    XmlFileExport m_export{m_check, m_binding, m_prompt};
};
