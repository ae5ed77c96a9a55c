#pragma once

#include "print/PrintableReport.h"
#include "print/ReportPdfWriter.h"
#include "print/ReportPresenter.h"
#include "tests/mock/MockUserPrompt.h"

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
        QString how; // "preview", "print", "both sides" or "preview both sides"
        QString caption;
        qsizetype messagesBefore;
        QString pdf;
    };

    explicit RecordingPresenter(const MockUserPrompt* prompt = nullptr, const QString& pdfFolder = QString())
        : m_prompt(prompt), m_folder(pdfFolder)
    {
    }

    bool preview(const PrintableReport& report) override
    {
        record(QStringLiteral("preview"), {&report});
        return previewPrinted;
    }
    bool print(const PrintableReport& report) override
    {
        record(QStringLiteral("print"), {&report});
        return printAccepted;
    }
    bool printsBothSides() const override { return bothSides; }
    bool printBothSides(const PrintableReport& front, const PrintableReport& back) override
    {
        record(QStringLiteral("both sides"), {&front, &back});
        return printAccepted;
    }
    bool previewBothSides(const PrintableReport& front, const PrintableReport& back) override
    {
        record(QStringLiteral("preview both sides"), {&front, &back});
        return previewPrinted;
    }

    QStringList hows() const
    {
        QStringList out;
        for (const Shown& s : shown)
            out.append(s.how);
        return out;
    }

    QList<Shown> shown;
    // The clerk's answers: the print dialog accepted, printed from the
    // preview, and the printer's sides.
    bool printAccepted = true;
    bool previewPrinted = true;
    bool bothSides = false;

private:
    void record(const QString& how, const QList<const PrintableReport*>& reports)
    {
        Shown s{how, reports.first()->caption(), m_prompt ? m_prompt->shown.size() : 0, QString()};
        if (!m_folder.isEmpty()) {
            s.pdf = QDir(m_folder).filePath(QStringLiteral("shown-%1.pdf").arg(shown.size() + 1));
            ReportPdfWriter writer;
            if (!writer.write(s.pdf, reports))
                s.pdf.clear();
        }
        shown.append(s);
    }

    const MockUserPrompt* m_prompt;
    QString m_folder;
};
