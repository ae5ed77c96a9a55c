#pragma once

#include <QString>

class CommonClass;
class DeclarationModel;
class ReportLabelSink;

// Between the declaration on the window and its stored forms: the window's
// fields become a barcode payload, and a declaration document is spread back
// over the fields (and over the labels of the printed report).
class FormBinding
{
public:
    FormBinding(DeclarationModel& model, const CommonClass& common);

    // The payload of the declaration on the window; no side effects.
    QString BuildEncodeFromForm() const;

    // Sets the fields from a document and hands each value found to the report
    // (when one is given). A text or date the document lacks stays as it was;
    // a list whose value is empty or no item of the list shows no selection.
    void FillFormFromXML(const QString& xmlDoc, ReportLabelSink* report) const;
    // The same with the report printing has made, if any.
    void FillFormFromXML(const QString& xmlDoc) const { FillFormFromXML(xmlDoc, m_report); }

    // The report that receives the values a document fills in; none until
    // printing has made one.
    void setReport(ReportLabelSink* report) { m_report = report; }
    ReportLabelSink* report() const { return m_report; }

    // The payload and document formats the binding works with.
    const CommonClass& common() const { return m_common; }

    // Value formats of the payload.
    static QString payloadText(const QString& typed);
    // "#0.00": two decimals, no grouping, rounded half away from zero; a text
    // that is not a number comes back unchanged.
    static QString formatAmount(const QString& text);

private:
    DeclarationModel& m_model;
    const CommonClass& m_common;
    ReportLabelSink* m_report = nullptr;
};
