#include "ReportPdfWriter.h"

#include "PdfTextMap.h"
#include "PrintableReport.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

bool ReportPdfWriter::write(const QString& fileName, const QList<const PrintableReport*>& reports)
{
    m_errorString.clear();
    if (reports.isEmpty()) {
        m_errorString = u"没有可输出的报表！"_s;
        return false;
    }
    // Written in memory first: the text layer is mended before the file is.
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
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(PdfTextMap::withIdeographs(buffer.data(), PdfTextMap::reportRadicalIdeographs())) !=
            buffer.size() ||
        !file.commit()) {
        m_errorString = u"无法写入文件 "_s + fileName + u"："_s + file.errorString();
        return false;
    }
    return true;
}
