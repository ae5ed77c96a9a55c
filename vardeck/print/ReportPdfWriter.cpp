#include "print/ReportPdfWriter.h"

#include "print/PdfTextMap.h"
#include "print/PrintableReport.h"

#include "platform/SafeFileWriter.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

using namespace Qt::Literals::StringLiterals;

bool ReportPdfWriter::write(const QString& fileName, const QList<const PrintableReport*>& reports)
{
    m_errorString.clear();
    if (reports.isEmpty()) {
        m_errorString = u"没有可输出的报表！"_s;
        return false;
    }
    // Drawn in memory, then written whole: the text layer is mended first, and
    // the old file stays until the new one is complete on the disk.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(kResolution);
        pdf.setTitle(reports.first()->caption());
        pdf.setCreator(u"Vardeck V2.0"_s);
        reports.first()->preparePage(pdf);
        QPainter painter;
        if (!painter.begin(&pdf)) {
            m_errorString = u"无法生成PDF文件 "_s + fileName;
            return false;
        }
        for (qsizetype i = 0; i < reports.size(); ++i) {
            if (i > 0) {
                reports[i]->preparePage(pdf);
                pdf.newPage();
            }
            reports[i]->render(painter);
        }
        painter.end();
    }
    const QByteArray pdf = PdfTextMap::withIdeographs(buffer.data(), PdfTextMap::reportRadicalIdeographs());
    const QString error = SafeFileWriter::write(fileName, pdf);
    if (!error.isEmpty()) {
        m_errorString = SafeFileWriter::unwritableText(fileName, error);
        return false;
    }
    return true;
}
