/*
 * Turns the declaration form into an exchange file and reads such a file back into a payload.
 * ExportXMLFile runs the input check, builds the payload from the binding, asks the file chooser
 * for a path, builds the document with exchangeDocument, encodes it in GBK and writes it through
 * writeFile. Characters GBK cannot hold and a failed write both end in one error prompt.
 * exchangePayload undoes the escaping that exchangeDocument applies, through unescaped.
 */
#include "declaration/XmlFileExport.h"

#include "common/CommonClass.h"
#include "declaration/FormBinding.h"
#include "declaration/InputCheck.h"
#include "platform/FileChooser.h"
#include "platform/GbkCodec.h"
#include "platform/PlainText.h"
#include "platform/SafeFileWriter.h"
#include "platform/UserPrompt.h"

using namespace Qt::Literals::StringLiterals;

XmlFileExport::XmlFileExport(InputCheck& check, const FormBinding& binding, UserPrompt& prompt)
    : m_check(check), m_binding(binding), m_prompt(prompt), m_fileName(u"exchange.xml"_s)
{
}

QString XmlFileExport::exchangeDocument(const CommonClass& common, const QString& payload)
{
    // Escaping the values before the document is made keeps every tag as the
    // document has it; the export form blanks or fixes the same positions
    // whatever a value holds.
    QStringList values = payload.split(u'\n');
    // & is escaped first so the entities made for < and > are not escaped again: "a<b&" becomes
    // "a&lt;b&amp;".
    for (QString& v : values)
        v.replace(u'&', u"&amp;"_s).replace(u'<', u"&lt;"_s).replace(u'>', u"&gt;"_s);
    return common.Decode2DBarCodeToXMLDoc(values.join(u'\n'), 0);
}

QString XmlFileExport::unescaped(const QString& value)
{
    static const std::pair<QStringView, QChar> entities[] = {
        {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&apos;", u'\''}};
    QString out;
    out.reserve(value.size());
    qsizetype i = 0;
    while (i < value.size()) {
        // Text up to each '&' is copied as is; at the '&' the known entities are tried, and the
        // scan resumes after the one that matched.
        const qsizetype amp = value.indexOf(u'&', i);
        if (amp < 0) {
            out += QStringView(value).mid(i);
            break;
        }
        out += QStringView(value).mid(i, amp - i);
        // With no entity matching, the '&' is kept as a literal and the scan goes on after it:
        // "a&b" stays "a&b".
        i = amp + 1;
        QChar c = u'&';
        for (const auto& [entity, character] : entities) {
            if (QStringView(value).mid(amp).startsWith(entity)) {
                c = character;
                i = amp + entity.size();
                break;
            }
        }
        out += c;
    }
    return out;
}

QString XmlFileExport::exchangePayload(const CommonClass& common, const QByteArray& fileBytes)
{
    QStringList values = common.XMLEncodeTo2DBarCode(GbkCodec::decode(fileBytes)).split(u'\n');
    for (QString& v : values)
        v = unescaped(v);
    return values.join(u'\n');
}

QString XmlFileExport::writeFile(const QString& path, const QByteArray& bytes)
{
    return SafeFileWriter::write(path, bytes);
}

bool XmlFileExport::ExportXMLFile()
{
    // A failed check ends the export before any dialog is shown.
    if (!m_check.CheckInput())
        return false;
    const QString payload = m_binding.BuildEncodeFromForm();
    if (!m_fileChooser)
        return false;
    const std::optional<QString> path =
        m_fileChooser->saveFileName(u"导出接口文件"_s, m_fileName, u"接口文件(*.xml)"_s);
    // A cancelled dialog or an empty name leaves the proposed name unchanged.
    if (!path || path->isEmpty())
        return false;
    // Remembered before writing, so the next dialog proposes this path even when this write fails.
    m_fileName = *path;

    QString unencodable;
    const QByteArray bytes = GbkCodec::encode(exchangeDocument(m_binding.common(), payload), &unencodable);
    QString error;
    // Characters GBK cannot hold stop the export before anything is written, so an existing file
    // stays as it was.
    if (!unencodable.isEmpty())
        error = u"文件中有 GBK 无法表示的字符："_s + PlainText::shownCharacters(unencodable);
    else
        error = writeFile(*path, bytes);
    if (!error.isEmpty()) {
        m_prompt.error(u"导出文件失败：\n"_s + *path + u"\n"_s + error);
        return false;
    }
    return true;
}
