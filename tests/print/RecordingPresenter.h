#pragma once

#include "PrintableReport.h"
#include "ReportPdfWriter.h"
#include "ReportPresenter.h"
#include "mock/MockUserPrompt.h"

#include <QDir>
#include <QList>
#include <QString>

// Stands in for the preview window and the print dialog: records what was
// shown, and how many messages the clerk had seen by then; with a folder,
// also writes each report shown to a PDF file there.
class RecordingPresenter : public ReportPresenter
{
public:
    struct Shown
    {
        QString how; // "preview" or "print"
        QString caption;
        qsizetype messagesBefore;
        QString pdf;
    };

    explicit RecordingPresenter(const MockUserPrompt* prompt = nullptr, const QString& pdfFolder = QString())
        : m_prompt(prompt), m_folder(pdfFolder)
    {
    }

    void preview(const PrintableReport& report) override { record(QStringLiteral("preview"), report); }
    bool print(const PrintableReport& report) override
    {
        record(QStringLiteral("print"), report);
        return printAccepted;
    }

    QStringList hows() const
    {
        QStringList out;
        for (const Shown& s : shown)
            out.append(s.how);
        return out;
    }

    QList<Shown> shown;
    bool printAccepted = true;

private:
    void record(const QString& how, const PrintableReport& report)
    {
        Shown s{how, report.caption(), m_prompt ? m_prompt->shown.size() : 0, QString()};
        if (!m_folder.isEmpty()) {
            s.pdf = QDir(m_folder).filePath(QStringLiteral("shown-%1.pdf").arg(shown.size() + 1));
            ReportPdfWriter writer;
            if (!writer.write(s.pdf, {&report}))
                s.pdf.clear();
        }
        shown.append(s);
    }

    const MockUserPrompt* m_prompt;
    QString m_folder;
};
