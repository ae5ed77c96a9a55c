/*
 * Converts a declaration between its taxML document and its barcode payload, and checks both
 * forms. Every conversion walks m_fieldNames from lowerBound to upperBound, and payload values are
 * read at i - 1, so the value at position i always pairs with the i-th name. Reads go through
 * findElement, which takes the first matching element in the document. Writes put each element on
 * one line ending in CR LF, between the fixed header and footer. Field flags come from the
 * DeclarationFields table, looked up by name.
 */
#include "common/CommonClass.h"

#include "common/DeclarationFields.h"
#include "common/MFindPartLoop.h"
#include "common/TopLevelWindows.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {

// The line end of each header line and of each element line that Decode2DBarCodeToXMLDoc writes.
const QString CrLf = u"\r\n"_s;

// Blank is empty or spaces (U+0020) only; a document of line breaks is not blank.
bool isBlank(const QString& text)
{
    for (const QChar c : text) {
        if (c != u' ')
            return false;
    }
    return true;
}

// The values of a payload; the empty text has none.
QStringList splitPayload(const QString& payload)
{
    // Splitting the empty text would give one empty value, so it gives none instead. For example,
    // "a\nb" gives two values, and "a\n" gives "a" and an empty one.
    if (payload.isEmpty())
        return {};
    return payload.split(u'\n');
}

// Fields the exchange file leaves empty whatever the document holds.
bool isExportBlank(const QString& name)
{
    const DeclarationFields::Field* f = DeclarationFields::field(name);
    return f && f->blankInExchangeFile;
}

// Fields the export form of a document leaves empty.
bool isEmptyInExportForm(const QString& name)
{
    const DeclarationFields::Field* f = DeclarationFields::field(name);
    return f && f->emptyInExportForm;
}

// Finds the element's value. The closing tag is searched from the value's
// second character, so an empty element reads as no value.
std::optional<QString> findElement(const QString& name, const QString& doc, qint16 startIndex)
{
    const QString openTag = u"<"_s + name + u">"_s;
    const qsizetype tag = doc.indexOf(openTag);
    if (tag < 0)
        return std::nullopt;
    // The value starts just past the "<", the name and the ">". For "<fpdm>123</fpdm>", the tag is
    // at 0 and the name has size 4, so valueStart is 6. The close tag is found at 9, and mid(6, 3)
    // is "123".
    const qsizetype valueStart = tag + name.size() + 2;
    const QString closeTag = u"</"_s + name + u">"_s;
    const qsizetype close = doc.indexOf(closeTag, valueStart + 1);
    if (close < 0)
        return std::nullopt;
    // StartIndex is tested only after both tags are found. The search itself always begins at the
    // document's first character.
    if (startIndex < 1 || startIndex > doc.size())
        return QString();
    return doc.mid(valueStart, close - valueStart);
}

} // namespace

// The shared_ptr takes ownership of the platform's window list. If the platform gives none,
// m_windows is null and FindRunForm answers false.
CommonClass::CommonClass()
    : CommonClass(std::shared_ptr<TopLevelWindows>(TopLevelWindows::createForPlatform()))
{
}

CommonClass::CommonClass(std::shared_ptr<TopLevelWindows> windows) : m_windows(std::move(windows)) {}

FieldNameList CommonClass::FieldNames() const
{
    return m_fieldNames;
}

QString CommonClass::AppTitle() const
{
    return m_appTitle;
}

void CommonClass::setAppTitle(const QString& title)
{
    m_appTitle = title;
}

QString CommonClass::xmlHeader()
{
    return u"<?xml version=\"1.0\" encoding=\"GBK\" ?>"_s + CrLf +
           u"<!--Template made with Vardeck Common 2.0-->"_s + CrLf +
           u"<taxML xmlns=\"http://www.chinatax.gov.cn/dataspec/\""
           " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
           " cnName=\"单笔信息－机动车销售发票信息报文\" name=\"plxxJdcxsfpMxxx\" version=\"SW5001-2005\">"_s +
           CrLf + u"<jdcxsfpMxxx>"_s + CrLf;
}

QString CommonClass::xmlFooter()
{
    return u"</jdcxsfpMxxx></taxML>"_s;
}

std::optional<QString> CommonClass::GetXMLFieldValue(const QString& FieldName, const QString& XmlDoc,
                                                     qint16 StartIndex) const
{
    if (isBlank(XmlDoc))
        return std::nullopt;
    return findElement(FieldName, XmlDoc, StartIndex);
}

std::optional<QString> CommonClass::ExportInXMLFieldValue(const QString& FieldName, const QString& XmlDoc,
                                                          qint16 StartIndex) const
{
    // The blank test comes first, so a blank document gives no value even for an export blank, and
    // CheckXMLDocValidity fails on it.
    if (isBlank(XmlDoc))
        return std::nullopt;
    if (isExportBlank(FieldName))
        return QString();
    return findElement(FieldName, XmlDoc, StartIndex);
}

QString CommonClass::XMLEncodeTo2DBarCode(const QString& XmlDoc) const
{
    QStringList values;
    // A missing or empty element becomes an empty value. The payload therefore keeps one value per
    // name and can be read back by position.
    values.reserve(m_fieldNames.upperBound());
    for (int i = m_fieldNames.lowerBound(); i <= m_fieldNames.upperBound(); ++i)
        values.append(GetXMLFieldValue(m_fieldNames(i), XmlDoc, 1).value_or(QString()));
    return values.join(u'\n');
}

QString CommonClass::FindVehicleOwner(const QString& EncodeStr) const
{
    const QStringList pieces = splitPayload(EncodeStr);
    for (int i = m_fieldNames.lowerBound(); i <= m_fieldNames.upperBound(); ++i) {
        // For example, if ghdw is fourth among the names and the payload has three values, the
        // result is the empty text.
        if (m_fieldNames(i) == u"ghdw")
            return i <= pieces.size() ? pieces.at(i - 1) : QString();
    }
    return QString();
}

QString CommonClass::Decode2DBarCodeToXMLDoc(const QString& EncodeStr, qint16 IfParameter) const
{
    const QStringList pieces = splitPayload(EncodeStr);
    // One value more or fewer than upperBound gives the empty text before anything is written,
    // never a partial document.
    if (pieces.size() != m_fieldNames.upperBound())
        return QString();

    const bool exportForm = IfParameter == 0;
    QString doc = xmlHeader();
    for (int i = m_fieldNames.lowerBound(); i <= m_fieldNames.upperBound(); ++i) {
        const QString name = m_fieldNames(i);
        QString value = pieces.at(i - 1);
        // sbslswjgDm and xcrs are emptied in both forms. The export form then writes the fixed
        // 0.17 into zzssl and empties each field flagged emptyInExportForm.
        if (name == u"sbslswjgDm" || name == u"xcrs")
            value.clear();
        else if (exportForm && name == u"zzssl")
            value = u"0.17"_s;
        else if (exportForm && isEmptyInExportForm(name))
            value.clear();
        doc += u"<"_s + name + u">"_s + value + u"</"_s + name + u">"_s + CrLf;
    }
    doc += xmlFooter();
    return doc;
}

QString CommonClass::GetValueByEncode(qint16 Index, const QString& Encode) const
{
    const QStringList pieces = splitPayload(Encode);
    // For example, "a\nb" gives "b" for Index 2, and the empty text for Index 3 or 0.
    if (Index < 1 || Index > pieces.size())
        return QString();
    return pieces.at(Index - 1);
}

bool CommonClass::CheckXMLDocValidity(const QString& XmlDoc) const
{
    for (int i = m_fieldNames.lowerBound(); i <= m_fieldNames.upperBound(); ++i) {
        if (!ExportInXMLFieldValue(m_fieldNames(i), XmlDoc, 1))
            return false;
    }
    return true;
}

bool CommonClass::Check2DEncodeValidity(const QString& Encode) const
{
    if (Encode.isEmpty())
        return false;
    const qsizetype n = Encode.size();
    // 23 line feeds split the text into 24 values.
    const bool twentyFourPieces = Encode.count(u'\n') == 23;
    const bool backspaceFirst = Encode.at(0) == u'\b';
    // A one-character text has no second-to-last character; its only one is tested.
    const bool crSecondToLast = Encode.at(n >= 2 ? n - 2 : 0) == u'\r';
    return twentyFourPieces && backspaceFirst && crSecondToLast;
}

bool CommonClass::FindRunForm(const QString& FormCaption) const
{
    // Without a window list there is nothing to search.
    if (!m_windows)
        return false;
    return MFindPartLoop(*m_windows).ActivatePartWindow(FormCaption, MFindPartLoop::Contains);
}
